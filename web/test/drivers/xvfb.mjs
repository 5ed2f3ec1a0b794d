// A private X server for a browser that needs a display: Xvfb on a display it finds free itself
// (it skips one whose socket another server holds, also one outside this root's /tmp, whose
// abstract socket is still in the way), reached only through its own cookie and local sockets.
import { spawn, spawnSync } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import path from 'node:path';

const xauth = (authority, ...args) => {
  const run = spawnSync('xauth', ['-q', '-f', authority, ...args], { encoding: 'utf8' });
  if (run.error || run.status !== 0) throw new Error(`xauth failed: ${run.error?.message ?? run.stderr}; install xauth`);
};

// Started in DIR (which holds its cookie), a screen that holds a laptop's view and a phone's
// upright: { env: DISPLAY and XAUTHORITY, close() }.
export async function startXvfb(dir) {
  const authority = path.join(dir, 'Xauthority');
  const cookie = randomBytes(16).toString('hex');
  // The server takes every cookie in the file whatever display it names; clients look for their
  // display's, added once the number is known.
  xauth(authority, 'add', ':0', '.', cookie);
  // -displayfd: it writes the number of the display it took on fd 3 once it takes clients.
  const server = spawn('Xvfb', ['-displayfd', '3', '-auth', authority, '-nolisten', 'tcp', '-screen', '0', '1400x1000x24'],
    { stdio: ['ignore', 'ignore', 'pipe', 'pipe'] });
  const exited = new Promise((resolve) => server.once('exit', resolve));
  const close = async () => {
    if (server.exitCode === null && server.signalCode === null) server.kill('SIGTERM');
    await exited;
  };
  let errors = '';
  server.stdio[2].on('data', (data) => (errors += data));
  const display = await new Promise((resolve, reject) => {
    let number = '';
    server.once('error', (error) => reject(new Error(`Xvfb did not start: ${error.message}; install xvfb`)));
    server.stdio[3].on('data', (data) => {
      number += data;
      if (number.endsWith('\n')) resolve(number.trim());
    });
    exited.then(() => reject(new Error(`Xvfb ended before it took clients: ${errors}`)));
  });
  try {
    xauth(authority, 'add', `:${display}`, '.', cookie);
  } catch (error) {
    await close();
    throw error;
  }
  return { env: { DISPLAY: `:${display}`, XAUTHORITY: authority }, close };
}
