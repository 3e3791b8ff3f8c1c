// The one door to the WebAssembly core for the page, workers and tests: loads the module once and
// turns its JSON answers into typed values.
import createTarvelCore, { type CoreModuleOptions, type TarvelCoreModule } from 'tarvel-core';

import type { MessageLookup } from '../i18n/messages';
import { coreMessageLookup } from './messages_core';

export interface Issue {
  code: string;
  params: Record<string, string | number>;
  cause?: Issue;
}

export interface DeviceSummary {
  id: string;
  kind: string;
  catalogRef: string;
  position: number;
  widthModules: number;
  state: string;
  label?: string;
}

export interface RailSummary {
  id: string;
  name: string;
  modules: number;
  usedModules: number;
  devices: DeviceSummary[];
}

export interface SourceSummary {
  id: string;
  type: string;
  phases: string[];
}

export interface DocumentSummary {
  name: string;
  phaseSystem: string;
  nominalVoltageV: number;
  rails: RailSummary[];
  sources: SourceSummary[];
  counts: { wires: number; lines: number; fixtures: number; appliances: number };
}

/** What the editor reports to the service about a draft an assistant made. */
export interface DraftCheckReport {
  diagnostics: { code: string; level: string; message: string }[];
  dead_lines: { id: string; name: string }[];
}

export type DraftCheckAnswer = { ok: true; report: DraftCheckReport } | { ok: false; error: string };

export type ReadAnswer =
  | { ok: true; document: unknown; summary: DocumentSummary }
  | { ok: false; error: string; issue?: Issue };

/** Project files above this size are refused unread. */
export const maxDocumentFileBytes = 5_242_880;

export interface Core {
  version: string;
  /** The module itself, for the parts that hold core objects (the editing session, the canvas). */
  module: TarvelCoreModule;
  messages: MessageLookup;
  localiseDefaultNames(document: unknown): { changed: boolean; document?: unknown };
  readFile(file: { size: number; bytes(): Promise<Uint8Array> }, fileName: string, lang: string): Promise<ReadAnswer>;
  readText(text: string, lang: string): ReadAnswer;
  /** A document from the online service: refusals read "The project document on the server is damaged: …". */
  readServerDocument(document: unknown, lang: string): ReadAnswer;
  hasContent(document: unknown): boolean;
  draftCheckReport(document: unknown): DraftCheckAnswer;
  writeDocument(document: unknown): string;
  documentFileName(name: string): string;
  newDocument(name: string, railName: string): unknown;
  summary(document: unknown): DocumentSummary;
}

function wrap(m: TarvelCoreModule): Core {
  return {
    version: m.coreVersion(),
    module: m,
    messages: coreMessageLookup(m),
    localiseDefaultNames: (document) =>
      JSON.parse(m.localiseDefaultNames(JSON.stringify(document))) as { changed: boolean; document?: unknown },
    readFile: async (file, fileName, lang) => {
      // An oversized file is refused by its size alone: its content is never read.
      const bytes = file.size > maxDocumentFileBytes ? new Uint8Array(0) : await file.bytes();
      return JSON.parse(m.readDocumentFile(bytes, file.size, fileName, lang)) as ReadAnswer;
    },
    readText: (text, lang) => JSON.parse(m.readDocument(text, lang)) as ReadAnswer,
    readServerDocument: (document, lang) => JSON.parse(m.readServerDocument(JSON.stringify(document) ?? 'null', lang)) as ReadAnswer,
    hasContent: (document) => m.documentHasContent(JSON.stringify(document) ?? 'null'),
    draftCheckReport: (document) => JSON.parse(m.draftCheckReport(JSON.stringify(document) ?? 'null')) as DraftCheckAnswer,
    writeDocument: (document) => m.writeDocument(JSON.stringify(document)),
    documentFileName: (name) => m.documentFileName(name),
    newDocument: (name, railName) => JSON.parse(m.newDocument(name, railName)) as unknown,
    summary: (document) => JSON.parse(m.documentSummary(JSON.stringify(document))) as DocumentSummary,
  };
}

let loading: Promise<Core> | null = null;

/** Loads the core once per page or worker. Tests under Node pass the module's bytes themselves. */
export function loadCore(options?: CoreModuleOptions): Promise<Core> {
  if (!loading) {
    loading = createTarvelCore(options).then(wrap);
    loading.catch(() => {
      loading = null;
    });
  }
  return loading;
}
