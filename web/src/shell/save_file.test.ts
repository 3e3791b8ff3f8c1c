import { afterEach, describe, expect, it, vi } from 'vitest';

import { base64Of, saveFile } from './save_file';

describe('saveFile', () => {
  afterEach(() => {
    delete (globalThis as { tarvelHost?: unknown }).tarvelHost;
  });

  it('encodes bytes as canonical base64 across slice boundaries', () => {
    const bytes = new Uint8Array(70_000).map((_, i) => (i * 31) & 0xff);
    expect(base64Of(bytes)).toBe(Buffer.from(bytes).toString('base64'));
    expect(base64Of(new Uint8Array([0xff]))).toBe('/w==');
    expect(base64Of(new Uint8Array())).toBe('');
  });

  it('hands text to the desktop host as UTF-8 under the suggested name', async () => {
    const invoke = vi.fn().mockResolvedValue(true);
    (globalThis as { tarvelHost?: unknown }).tarvelHost = { invoke };
    await saveFile('Щит.tarvel.json', '{"name":"Щит"}\n');
    expect(invoke).toHaveBeenCalledWith('save_file', {
      name: 'Щит.tarvel.json',
      data: Buffer.from('{"name":"Щит"}\n', 'utf8').toString('base64'),
    });
  });

  it('lets a failure of the host reach the caller', async () => {
    (globalThis as { tarvelHost?: unknown }).tarvelHost = { invoke: vi.fn().mockRejectedValue(new Error('disk full')) };
    await expect(saveFile('a.txt', 'x')).rejects.toThrow('disk full');
  });
});
