// The page works with the network cut once it has been opened: its service worker (sw.ts)
// keeps every file of it. Imported for this alone. The worker is registered once the page is
// ready (main.ts marks body[data-ready]), so that its fetching of every file, the WebAssembly
// among them, does not slow the first start. Browsers have service workers only on HTTPS and on
// localhost; elsewhere the page works online only.
function keepForOffline(): void {
  navigator.serviceWorker.register('sw.js').catch((error: unknown) => {
    // A convenience: the page goes on without it.
    console.warn('Sigilwork will not work offline:', error);
  });
}

function whenReady(then: () => void): void {
  const ready = (): boolean => document.body?.dataset.ready === 'true';
  if (ready()) return then();
  const watch = new MutationObserver(() => {
    if (!ready()) return;
    watch.disconnect();
    then();
  });
  watch.observe(document.documentElement, { subtree: true, attributes: true, attributeFilter: ['data-ready'] });
}

if ('serviceWorker' in navigator) whenReady(keepForOffline);

export {};
