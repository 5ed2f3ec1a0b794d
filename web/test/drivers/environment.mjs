// The environment of a browser this run starts: its home, settings, caches and runtime files in
// DIR (removed with it), so that nothing is left in the user's home; a UTF-8 locale whatever
// this process has, as browsers spell file names in it; and no proxy from the caller's
// environment, as only this machine is reached.
import fs from 'node:fs';
import path from 'node:path';

export function browserEnvironment(dir) {
  const sub = (name) => {
    const folder = path.join(dir, name);
    fs.mkdirSync(folder, { recursive: true, mode: 0o700 });
    return folder;
  };
  const env = {
    ...process.env,
    HOME: sub('home'),
    XDG_CONFIG_HOME: sub('config'),
    XDG_CACHE_HOME: sub('cache'),
    XDG_DATA_HOME: sub('data'),
    XDG_RUNTIME_DIR: sub('runtime'),
    LANG: 'C.UTF-8',
    LC_ALL: 'C.UTF-8',
    // No accessibility bus to look for.
    NO_AT_BRIDGE: '1',
  };
  for (const name of ['http_proxy', 'https_proxy', 'HTTP_PROXY', 'HTTPS_PROXY', 'all_proxy', 'ALL_PROXY']) delete env[name];
  return env;
}
