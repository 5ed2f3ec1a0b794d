// The page works with the network cut once it has been opened: its service worker (sw.ts)
// keeps every file of it. Imported for this alone; the worker is registered once the page has
// loaded, so that its fetching does not slow the first load. Browsers have service workers only
// on HTTPS and on localhost; elsewhere the page works online only.
function keepForOffline(): void {
  navigator.serviceWorker.register('sw.js').catch((error: unknown) => {
    // A convenience: the page goes on without it.
    console.warn('Sigilwork will not work offline:', error);
  });
}

if ('serviceWorker' in navigator) {
  if (document.readyState === 'complete') keepForOffline();
  else window.addEventListener('load', keepForOffline, { once: true });
}

export {};
