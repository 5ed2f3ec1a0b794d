// The core's ES module, built by scripts/build-web-core beside the page's scripts.
import type { Core } from './core.js';

export default function createSigilworkCore(options?: Record<string, unknown>): Promise<Core>;
