// The page's start: the core instantiated, then the editor wired to it.
import createSigilworkCore from './sigilwork-core.js';

async function start(): Promise<void> {
  const core = await createSigilworkCore();
  void core;
  const generate = document.getElementById('generate') as HTMLButtonElement;
  generate.disabled = false;
  document.body.dataset.ready = 'true';
}

void start();
