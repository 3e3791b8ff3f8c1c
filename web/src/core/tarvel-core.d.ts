// Types of the WebAssembly core module (core/wasm/facade.cpp). Every function takes and returns
// plain strings; structured values travel as JSON text so nothing throws across the boundary.
export interface TarvelCoreModule {
  coreVersion(): string;
  normaliseJson(text: string): string;
  /**
   * Opens a project file: `size` is the file's size in bytes, checked before anything else, and
   * `bytes` its content (left empty when the size alone refuses it). Answers ReadAnswer as JSON.
   */
  readDocumentFile(bytes: Uint8Array, size: number, fileName: string, lang: string): string;
  readDocument(text: string, lang: string): string;
  /** Writes a document (JSON text) as the project file's text. */
  writeDocument(documentJson: string): string;
  documentFileName(name: string): string;
  newDocument(name: string, railName: string): string;
  documentSummary(documentJson: string): string;
  /** The live engine (core/wasm/engine_bindings.cpp): one per worker or inline client. */
  Engine: new () => EngineInstance;
}

/**
 * The live engine: `handle` takes one protocol message (load, dispatch, play, pause) as JSON text
 * and answers with the messages to post, a JSON array of {type: 'snapshot', snapshot} or
 * {type: 'error', message}. `timerStep` is one step of the worker's 50 ms timer, to be called
 * while `timerRunning()` is true. `delete` frees the instance.
 */
export interface EngineInstance {
  handle(messageJson: string): string;
  timerStep(elapsedS: number): string;
  timerRunning(): boolean;
  dispose(): void;
  delete(): void;
}

export interface CoreModuleOptions {
  wasmBinary?: ArrayBuffer | Uint8Array;
  locateFile?: (path: string, prefix: string) => string;
}

declare const createTarvelCore: (options?: CoreModuleOptions) => Promise<TarvelCoreModule>;
export default createTarvelCore;
