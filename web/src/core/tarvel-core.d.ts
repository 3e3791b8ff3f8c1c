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

  // Messages (core/i18n): catalogues come in as JSON text; every text goes through t().
  messagesLocales(): string;
  messagesLoad(locale: string, catalogueJson: string): string;
  messagesHas(locale: string): boolean;
  messagesSetLocale(locale: string): boolean;
  t(key: string, paramsJson: string): string;
  tn(key: string, n: number, paramsJson: string): string;
  chooseStartLocale(inputJson: string): string;
  /** {changed, document?}: other languages' default names in the current language. */
  localiseDefaultNames(documentJson: string): string;
}

export interface CoreModuleOptions {
  wasmBinary?: ArrayBuffer | Uint8Array;
  locateFile?: (path: string, prefix: string) => string;
}

declare const createTarvelCore: (options?: CoreModuleOptions) => Promise<TarvelCoreModule>;
export default createTarvelCore;
