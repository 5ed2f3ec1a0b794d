// Scratch folders in the temporary folder, each removed when its owner is done, failed or not:
// a test's context (t), or node:test's after() for a describe() block or a whole file.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

export function scratch(owner, prefix = 'sigilwork-test-') {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), prefix));
  const remove = () => fs.rmSync(dir, { recursive: true, force: true });
  if (typeof owner === 'function') owner(remove);
  else owner.after(remove);
  return dir;
}

// Runs RUN with the environment for one run of sigilwork-pack. Qt, when XDG_RUNTIME_DIR is not
// set (root's cleared environment), makes TMPDIR/runtime-USER and leaves it there: the run gets
// a folder of its own instead, removed after it.
export function withToolEnvironment(run) {
  if (process.env.XDG_RUNTIME_DIR) return run(process.env);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'sigilwork-runtime-'));
  try {
    return run({ ...process.env, XDG_RUNTIME_DIR: dir });
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}
