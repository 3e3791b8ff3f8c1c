// The WebAssembly core loads under Node and answers through the typed door.
import { describe, expect, it } from 'vitest';

import { loadCoreInNode } from './node_core';

describe('core module', () => {
  it('loads once and reports its version', async () => {
    const core = await loadCoreInNode();
    expect(core.version).toMatch(/^\d+\.\d+\.\d+$/);
    expect(await loadCoreInNode()).toBe(core);
  });
});
