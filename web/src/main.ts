// The page's start: the core instantiated, the editor built on it, and "Generate Icon Pack"
// enabled once both are there (body[data-ready] then says so to scripts driving the page).
import createSigilworkCore from './sigilwork-core.js';
import { EditorPage } from './editor.js';
import { generatePack } from './generate.js';

async function start(): Promise<void> {
  const core = await createSigilworkCore();
  const page = new EditorPage(core);
  const generate = document.getElementById('generate') as HTMLButtonElement;
  const nameField = document.getElementById('pack-name') as HTMLInputElement;
  generate.addEventListener('click', () => void generatePack(page, nameField));
  nameField.addEventListener('keydown', (event) => {
    if (event.key === 'Enter') {
      event.preventDefault();
      generate.click();
    }
  });
  // Work that is in no pack yet is not dropped without a word.
  window.addEventListener('beforeunload', (event) => {
    if (!page.holdsChanges()) return;
    event.preventDefault();
    event.returnValue = '';
  });
  generate.disabled = false;
  document.body.dataset.ready = 'true';
  performance.mark('sigilwork-ready');
  // The service worker (a classic script) keeps the page for use offline; it is registered once
  // the page works, so that it never delays it.
  if ('serviceWorker' in navigator && window.isSecureContext) {
    navigator.serviceWorker.register('./sw.js').catch((error: unknown) => console.warn('no service worker:', error));
  }
}

start().catch((error: unknown) => {
  const messages = document.getElementById('messages');
  if (messages) messages.textContent = String(error instanceof Error ? error.message : error);
  console.error(error);
});
