// The engine of the WebAssembly core, loaded once per worker (or page, for the inline client).
import createTarvelCore, { type CoreModuleOptions, type EngineInstance } from 'tarvel-core';

export type EngineFactory = () => EngineInstance;

let loading: Promise<EngineFactory> | null = null;

/** Loads the core module and answers a factory of engines. Tests under Node pass the module's bytes. */
export function loadEngineFactory(options?: CoreModuleOptions): Promise<EngineFactory> {
  if (!loading) {
    loading = createTarvelCore(options).then((m) => () => new m.Engine());
    loading.catch(() => {
      loading = null;
    });
  }
  return loading;
}
