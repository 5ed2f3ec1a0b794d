// The core's WebAssembly is fetched and compiled while the rest of the page arrives, and
// main.mjs takes it. A classic script that index.html runs before its style sheet, which would
// hold back a script after it; a file of its own, as the page's policy allows no inline script.
self.sigilworkWasm = WebAssembly.compileStreaming?.(fetch('sigilwork-core.wasm'));
self.sigilworkWasm?.catch(() => {});
