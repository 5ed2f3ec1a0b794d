// The service worker: keeps every file of the page so that it opens and works with the network
// cut. The build puts SIGILWORK_BUILD before this script (web/stamp-sw.mjs): the names of the
// page's files and a digest of their bytes, so that each build is kept in a cache of its own and
// a changed page makes a changed worker, which the browser then installs. A classic script with
// no import or export, so sw.js, not a module: browsers without module workers run it too, and
// the stamp is a plain statement put before it.
declare const SIGILWORK_BUILD: { version: string; files: string[] } | undefined;

const worker = self as unknown as ServiceWorkerGlobalScope;
const build =
  typeof SIGILWORK_BUILD === 'undefined'
    ? { version: 'unstamped', files: ['index.html', 'core-start.js', 'style.css', 'main.mjs', 'sigilwork-core.mjs', 'sigilwork-core.wasm', 'manifest.webmanifest'] }
    : SIGILWORK_BUILD;
const kCachePrefix = 'sigilwork-';
const kCacheName = kCachePrefix + build.version;
const kPage = new URL('index.html', worker.registration.scope).href;

worker.addEventListener('install', (event) => {
  event.waitUntil(
    (async () => {
      const cache = await caches.open(kCacheName);
      try {
        // From the server, not the HTTP cache, which may hold another build's files.
        await cache.addAll(build.files.map((file) => new Request(file, { cache: 'reload' })));
      } catch (error) {
        // A failed install leaves no cache that a later one would take as this build's.
        await caches.delete(kCacheName);
        throw error;
      }
      await worker.skipWaiting();
    })(),
  );
});

worker.addEventListener('activate', (event) => {
  event.waitUntil(
    (async () => {
      for (const name of await caches.keys()) {
        if (name.startsWith(kCachePrefix) && name !== kCacheName) await caches.delete(name);
      }
      await worker.clients.claim();
    })(),
  );
});

worker.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || !request.url.startsWith(worker.registration.scope)) return;
  // The files are kept without a query or a fragment; the folder's address is the page.
  const url = new URL(request.url);
  url.search = '';
  url.hash = '';
  const key = url.href === worker.registration.scope ? kPage : url.href;
  event.respondWith(
    (async () => {
      const kept = await (await caches.open(kCacheName)).match(key);
      return kept ?? fetch(request);
    })(),
  );
});
