// The core's ES module, built by scripts/build-web-core beside the page's scripts.
import type { Core } from './core.mjs';

export default function createSigilworkCore(options?: Record<string, unknown>): Promise<Core>;
