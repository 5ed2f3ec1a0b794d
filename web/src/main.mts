// The page's start: the slots shown at once, the core that core-start.js began instantiating
// meanwhile, the editor wired to it, and "Generate Icon Pack" enabled once both are there
// (body[data-ready] then says so to scripts driving the page).
import createSigilworkCore from './sigilwork-core.mjs';
import type { Core } from './core.mjs';
import { EditorPage, buildSlotViews } from './editor.mjs';
import { generatePack } from './generate.mjs';
import { wireHints, wireInstructions } from './hints.mjs';

declare global {
  // Begun by core-start.js; undefined where the browser cannot stream.
  var sigilworkWasm: Promise<WebAssembly.Module> | undefined;
  var sigilworkCore: Promise<Core> | undefined;
}

// The module core-start.js compiles; if streaming failed (a host that sends the file as
// another type, say), the bytes are fetched again and compiled whole.
function compiledCore(): Promise<WebAssembly.Module> {
  const url = new URL('sigilwork-core.wasm', import.meta.url);
  const whole = async (): Promise<WebAssembly.Module> => {
    const response = await fetch(url);
    if (!response.ok) throw new Error(`${url.pathname}: ${response.status} ${response.statusText}`);
    return WebAssembly.compile(await response.arrayBuffer());
  };
  return (globalThis.sigilworkWasm ?? Promise.reject(new Error('no streaming'))).catch(whole);
}

// The core core-start.js instantiated; made here where it could not begin or failed.
function startedCore(): Promise<Core> {
  return (globalThis.sigilworkCore ?? Promise.reject(new Error('not begun'))).catch(instantiateCore);
}

function instantiateCore(): Promise<Core> {
  return new Promise<Core>((resolve, reject) => {
    createSigilworkCore({
      instantiateWasm(imports: WebAssembly.Imports, receive: (instance: WebAssembly.Instance, module: WebAssembly.Module) => void) {
        compiledCore()
          .then(async (module) => receive(await WebAssembly.instantiate(module, imports), module))
          .catch(reject);
        return {};
      },
    }).then(resolve, reject);
  });
}

async function start(): Promise<void> {
  const arriving = startedCore();
  const views = buildSlotViews();
  const core = await arriving;
  const page = new EditorPage(core, views);
  wireHints(page);
  wireInstructions(page.texts);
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
  // the page has loaded, so that its fetching never delays the page.
  if ('serviceWorker' in navigator && window.isSecureContext) {
    const register = () => navigator.serviceWorker.register('./sw.js').catch((error: unknown) => console.warn('no service worker:', error));
    if (document.readyState === 'complete') setTimeout(register, 0);
    else window.addEventListener('load', () => setTimeout(register, 0), { once: true });
  }
}

start().catch((error: unknown) => {
  const messages = document.getElementById('messages');
  if (messages) messages.textContent = String(error instanceof Error ? error.message : error);
  console.error(error);
});
