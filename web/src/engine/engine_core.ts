// The engine of the WebAssembly core, loaded once per worker (or page, for the inline client).
import createTarvelCore, { type CoreModuleOptions, type EngineInstance, type TarvelCoreModule } from 'tarvel-core';

export type EngineFactory = () => EngineInstance;

let module: Promise<TarvelCoreModule> | null = null;

function loadModule(options?: CoreModuleOptions): Promise<TarvelCoreModule> {
  if (!module) {
    module = createTarvelCore(options);
    module.catch(() => {
      module = null;
    });
  }
  return module;
}

/** Loads the core module and answers a factory of engines. Tests under Node pass the module's bytes. */
export function loadEngineFactory(options?: CoreModuleOptions): Promise<EngineFactory> {
  return loadModule(options).then((m) => () => new m.Engine());
}

/**
 * Gives the worker's core the message catalogues the live looks are worded in: Ukrainian (every
 * lookup falls back to it) and `locale`, fetched from the site like the page's own.
 */
export async function loadLooksMessages(locale: string, fetchText: (locale: string) => Promise<string>): Promise<void> {
  const m = await loadModule();
  for (const code of ['uk', locale]) {
    if (m.messagesHas(code)) continue;
    try {
      m.messagesLoad(code, await fetchText(code));
    } catch (error) {
      console.warn('[simulation] catalogue not loaded:', code, error);
    }
  }
  m.messagesSetLocale(locale);
}
