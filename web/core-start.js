// The core's WebAssembly is fetched and compiled while the rest of the page arrives, and the
// core is instantiated as soon as that module and the core's JavaScript are both there, not
// once all the page's modules have come; main.mjs takes the core. A classic script that
// index.html runs before its style sheet, which would hold back a script after it; a file of
// its own, as the page's policy allows no inline script.
self.sigilworkWasm = WebAssembly.compileStreaming?.(fetch('sigilwork-core.wasm'));
self.sigilworkWasm?.catch(() => {});
self.sigilworkCore = self.sigilworkWasm && new Promise((resolve, reject) => {
  import('./sigilwork-core.mjs').then(({ default: createSigilworkCore }) => createSigilworkCore({
    instantiateWasm(imports, receive) {
      self.sigilworkWasm.then(async (module) => receive(await WebAssembly.instantiate(module, imports), module))
        .catch(reject);
      return {};
    },
  })).then(resolve, reject);
});
self.sigilworkCore?.catch(() => {});
