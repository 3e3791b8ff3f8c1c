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
  /** A document the online service sent (JSON text): ReadAnswer as JSON, refusals as app.server.brokenDocument. */
  readServerDocument(documentJson: string, lang: string): string;
  /** Whether a person put anything on the board (a device on a rail, a wire, line, fixture, appliance or room). */
  documentHasContent(documentJson: string): boolean;
  /** DraftCheckAnswer as JSON: the report sent to the service for a project an assistant drafted. */
  draftCheckReport(documentJson: string): string;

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
  /** Texts (JSON list) in the order the locale sorts them, runs of digits by their value (C6 before C10). */
  sortTexts(locale: string, textsJson: string): string;
  /** An amount in hryvnia as the locale writes money. */
  moneyText(locale: string, amount: number): string;
  /** The date of an ISO text as the locale writes a numeric date. */
  dateText(locale: string, isoDate: string): string;
  /** A path of the public site in a language (no prefix for Ukrainian); absent in cores built before it. */
  localizePath?(path: string, locale: string): string;

  // ---- Catalog (core/wasm/catalog_bindings.cpp) ----
  // The module keeps one catalog: the built-in list until catalogApplyOverlay lays the service's
  // answer over it. Names, labels, meta lines and group titles are in the messages' current
  // language (messagesLoad, messagesSetLocale).

  /** Every built-in entry in catalog order: CatalogEntryJson[] as JSON. */
  catalogBuiltin(): string;
  /** The catalog in force (built-in plus overlay): CatalogEntryJson[] as JSON. */
  catalogEntries(): string;
  /**
   * Lays the text of the service's `/api/catalog` answer ({data: [entries]}) over the built-in
   * catalog. Answers CatalogOverlayJson; when `ok` is false the built-in catalog stays in force.
   */
  catalogApplyOverlay(answerText: string): string;
  /** The organisation's own appliance records (a JSON list); answers {count}. */
  catalogSetOwnAppliances(recordsJson: string): string;
  /** The own-appliance dialog's "Start from" list: OwnApplianceFormJson & {slug} [] as JSON, sorted by name. */
  catalogOwnApplianceStarters(): string;
  /** The icon picker's choices: [{icon, title}] as JSON. */
  catalogOwnApplianceIcons(): string;
  /** A submitted OwnApplianceFormJson cleaned and clamped into the service record: OwnApplianceRecordAnswerJson. */
  catalogOwnApplianceRecord(formJson: string): string;
  /** The sidebar's groups for CatalogSidebarQuery (JSON); answers CatalogSidebarJson. */
  catalogSidebar(queryJson: string): string;
  /** The component palette's groups for CatalogPaletteQuery (JSON); answers CatalogSidebarJson. */
  catalogPalette(queryJson: string): string;
  /** The entry with this slug (catalog first, then own appliances) as CatalogEntryJson, or "null". */
  catalogEntry(slug: string): string;
  /** The slug (a JSON string) of the first entry of `kind` whose settings equal the given ones, or "null". */
  catalogSlugWithSpec(kind: string, specJson: string): string;
  /** The offer shown for an entry and its price in UAH: {offer: CatalogOfferJson | null, price: number | null}. */
  catalogOffer(slug: string): string;
  /**
   * The records an entry becomes in a document (documentJson: the current document's text).
   * Options: {position} for a rail device, {at: {x, y}} for a terminal bar or source,
   * {fixtureId, intoLight} for an appliance, {teeth: [{conductor, terminals}]} for a comb.
   * Answers CatalogNewRecordsJson.
   */
  catalogNewRecords(documentJson: string, slug: string, optionsJson: string): string;

  // Terminals, wiring rules and wire conventions (core/catalog/terminals, core/document/wire_conventions).
  /** {terminals: descriptor[], offersPhaseOrder, feedEitherEdge} of one device record, or null. */
  deviceTerminals(deviceJson: string): string;
  /** [{ref, ownerId, conductor, maxWires, wires, ratedA?}] of a document. */
  terminalRegistry(documentJson: string): string;
  /** {ok} or {ok: false, key, params, text}: may a new wire join a and b? */
  checkConnect(documentJson: string, a: string, b: string): string;
  checkFitsOnRail(railJson: string, width: number, position: number, movingId: string): string;
  /** The first free position as a number, or null. */
  firstFreePosition(railJson: string, width: number, movingId: string): string;
  /** {colours: [{name, swatch}], crossSections: [{mm2, maxA}]}. */
  wireConventions(): string;
  defaultWireColour(conductor: string, scheme: string): string;
  phaseLabel(conductor: string, names: string): string;
  /** 0 or less means no rating. */
  suggestCrossSection(ratedA: number): number;
  heatingCircuitAdvice(applianceJson: string, voltage: number): string;

  // ---- Board canvas (core/wasm/canvas_bindings.cpp) ----
  /** {light: {name: colour}, dark: {name: colour}}: the drawing's colours, set as --tv-<name>. */
  canvasTheme(): string;
  /** {scene: {width, height}, area: {width, height, leftInset, rightInset}} → the fitted view {x, y, zoom}. */
  canvasFit(argsJson: string): string;
  /**
   * A catalog item's faceplate ({ghost?: "ok" | "blocked", thumbnail?, block?}): {svg, width, height} or null,
   * as JSON. `block` (blocks()' shape) draws that block's parts with their own settings instead of the slug.
   */
  canvasItemFace(slug: string, optionsJson: string): string;

  // ---- Parts list (core/wasm/outputs_bindings.cpp) ----
  /** SpecRequest as JSON → SpecModel (or {error}) as JSON, in the page's language with the page's catalog prices. */
  specModel(requestJson: string): string;
  /** SpecRequest with `format` as JSON → the export's bytes (CSV with its byte-order mark, XLSX, or UTF-8 text);
   * empty when the request is unusable. */
  specExport(requestJson: string): Uint8Array;
  /** What typing into a price field does: {typed, hasOwnPrice, shownPrice} → {action: "none" | "set" | "clear", price, error?}
   * (error: the text is no price from 0 to 10,000,000; the field shows it until fixed or left)
   * (run SetSpecPrice with the price, or with none to clear). */
  specPriceInput(argsJson: string): string;
  /** A tag, text or bottom cell of the by-device table edited: {document, deviceId, field, value} →
   * {sticker} (the override for SetStickers, null to remove it) or {error}. */
  specStickerEdit(requestJson: string): string;

  // ---- Single-line diagram (core/wasm/single_line_bindings.cpp) ----
  /** The dialog's diagram in the theme's colours, texts in the page's language: SingleLineDiagramJson. */
  singleLineDiagram(documentJson: string): string;
  /**
   * A file of the diagram: "svg" the export copy (black on white, headed), "html" the A4 landscape
   * print page, "json" the laid-out model (SingleLineModelJson). Empty for a refused document.
   */
  singleLineExport(documentJson: string, format: SingleLineExportFormat): Uint8Array;
  // ---- Floor plan (core/wasm/plan_bindings.cpp) ----
  /** The eight circuit colours (JSON list): a line takes the one at its index modulo 8, a missing line the last. */
  planLineColours(): string;
  /** {ok: true, view: FloorViewJson} or {ok: false, error} for a project text the session does not hold. */
  planFloorView(documentText: string, optionsJson: string): string;
  // ---- Built-in templates (core/wasm/templates_bindings.cpp) ----
  /** TemplateInfoJson[]: every built-in template in the registry's order, texts in the page's language. */
  templatesList(): string;
  /** TemplateGalleryJson for {query?, type?, communityOpen?}: the new-project dialog's type row and cards. */
  templatesGallery(stateJson: string): string;
  /**
   * TemplateBuildJson: the template built into a project text, kept for the page's life in the
   * language of its first build; or the defect text of a template that does not build.
   */
  templatesBuild(id: string): string;
  /** Whether `id` names a built-in template. */
  templatesKnows(id: string): boolean;

  // ---- Editing (core/wasm/session_bindings.cpp) ----
  /** The project being edited: `new core.Session()`; call `delete()` when done with it. */
  Session: SessionConstructor;
  /** The live engine (core/wasm/engine_bindings.cpp): one per worker or inline client. */
  Engine: new () => EngineInstance;

  // The energy lab (core/wasm/lab_bindings.cpp).
  /** {doc, cfg} as JSON → {report, summary} or {error}; `onProgress(share)` is called while it runs. */
  labRun(messageJson: string, onProgress: ((share: number) => void) | null): string;
  /** The dialog's starting configuration of a document: {config} or {error}. */
  labDefaultConfig(documentJson: string): string;
  /** {cfg, current, variant} → {config} (the variant's adapted configuration) or {error}. */
  labAdaptConfig(messageJson: string): string;
  /** The dialog's finished runs and what it shows of them, in the page's language. */
  LabResults: new () => LabResultsInstance;

  // ---- Live views (core/wasm/live_bindings.cpp) ----
  /** The journal, no-supply texts, probes, remote and timeline of one Live session, in the page's language. */
  LiveTexts: new () => LiveTextsInstance;
  /** What an edit in Live means for the engine: pass it with updateDocument, restart, or nothing. */
  liveChange(beforeDocumentJson: string, afterDocumentJson: string): LiveChangeKind;
}

export interface SessionConstructor {
  /** Starts with the empty project; commands and labels speak the messages' current language. */
  new (): Session;
  /** Every command the session knows: SessionCommandJson[] as JSON. */
  commands(): string;
}

/**
 * The current project document, its undo and redo history, the view-only lock and the last
 * refusal. Every change is a named command with JSON arguments (core/editing/command_table.cpp);
 * the page never edits a document itself.
 */
export interface Session {
  /** Opens a project from its text and empties the history: SessionLoadJson as JSON. */
  load(documentText: string, lang: string): string;
  /** Replaces the document (JSON) without an undo step (default names relabelled); false when unreadable. */
  relabel(documentJson: string): boolean;
  /**
   * A view-only project's start positions, kept in the browser: `addedJson` merged into the stored
   * maps `keptJson` ({devices, appliances, switches}; unreadable counts as none) and set on the
   * document without an undo step, whatever the lock. Answers the merged maps to store back.
   */
  keepStartStates(keptJson: string, addedJson: string): string;
  /** Runs a command, e.g. apply("PlaceDevice", '{"slug": "breaker.c16.1p", "railId": "r1", "position": 0}'): SessionApplyJson. */
  apply(command: string, argsJson: string): string;
  /** The same as a dry run against the current document (grey out actions): SessionCheckJson. */
  check(command: string, argsJson: string): string;
  /**
   * Adds a palette item (a slug, or "block:" and a block id) as a double click does, choosing the
   * command from the document and the selection (selectionJson: [{id, kind}]); one undo step.
   * Answers SessionQuickAddJson.
   */
  quickAdd(slug: string, selectionJson: string): string;
  /** False when there is nothing to undo or redo, or the project is view-only. */
  undo(): boolean;
  redo(): boolean;
  /** Commands between beginEdit(key) and endEdit(key) form one undo step (an inspector field's focus). */
  beginEdit(key: string): void;
  endEdit(key: string): void;
  /** View only: every command, undo and redo is refused with editor.document.viewOnly. */
  setLocked(locked: boolean): void;
  /** A view's own refusal shown through lastError (a failed paste). */
  setLastError(message: string): void;
  clearLastError(): void;
  /** SessionStateJson as JSON. */
  state(): string;
  /** The current document as JSON. */
  document(): string;
  /** The current document as its project file's text. */
  documentText(): string;
  /** The built-in blocks in the interface language, each shaped as PlaceBlock's `block` argument (JSON list). */
  blocks(): string;
  /** The comb offered for a selected device: {slug, railId, position, untilModule, teeth} or null, as JSON. */
  suggestComb(deviceId: string): string;
  /** The service's `/api/catalog` answer, laid over the built-in catalog for `slug` arguments: CatalogOverlayJson. */
  setCatalogOverlay(answerText: string): string;
  /** The organisation's own appliance records, found by their custom.… slugs. */
  setOwnAppliances(recordsJson: string): void;
  /** The organisation's own block records; they are placed as "block:my." + record id. */
  setOwnBlocks(recordsJson: string): void;
  /** The own blocks, shaped as blocks() (JSON list), in the records' order. */
  ownBlocks(): string;
  /** The selection ([{id, kind}] as JSON) saved as an own block: SavedBlockJson as JSON. */
  saveBlock(selectionJson: string): string;
  /** The own-appliance form a placed appliance fills (OwnApplianceFormJson), or "null". */
  ownApplianceForm(applianceId: string): string;
  /** How the board is drawn: {mode?: "edit" | "live", wireStyle?: "orthogonal" | "curve"}. */
  setSceneOptions(optionsJson: string): void;
  /** SceneDeltaJson: the drawing's groups changed since the version the page drew (all of them, reset, when it lost track). */
  scene(since: number): string;
  /** ScenePatchJson: what a command would draw, over the last scene() answer; the history is untouched. */
  preview(command: string, argsJson: string): string;
  /** DesignCheckJson: the static design check of the current document, worded in the page's language. */
  designCheck(): string;
  /**
   * InspectorJson: the inspector's content for the selection ([{id, kind}] as JSON) and the design
   * check's findings (JSON list, or "null", or {findings, blank?} with the blanking plate picked in the
   * palette), in the page's language.
   */
  inspector(selectionJson: string, diagnosticsJson: string): string;
  /** The parts list of the document being edited: {columns?} → SpecModel as JSON. */
  specModel(optionsJson: string): string;
  /** {format: csv | xlsx | text, tab?, columns?} → the export's bytes (empty for another format). */
  specExport(optionsJson: string): Uint8Array;
  /** {deviceId, field, value} → {sticker} (the override for SetStickers, null to remove it) or {error}. */
  specStickerEdit(editJson: string): string;
  /** SingleLineDiagramJson of the document being edited. */
  singleLineDiagram(): string;
  /** "svg", "html" or "json" of the document being edited, as bytes. */
  singleLineExport(format: SingleLineExportFormat): Uint8Array;
  /** FloorViewJson: one storey of the floor plan for FloorViewOptionsJson, worded in the page's language. */
  floorView(optionsJson: string): string;
  /**
   * A plan drag's preview, the session untouched: {ok: true, view: FloorViewJson} for the document the
   * command would make, or {ok: false, refusal: SessionRefusalJson}.
   */
  floorPreview(command: string, argsJson: string, optionsJson: string): string;
  /** The clipboard entry of {id, kind} as JSON, or null when it cannot be copied. */
  copy(itemJson: string): string;
  /**
   * The right-click menu as JSON {title?, items}: `targetJson` is {id, kind} or null (empty space);
   * options {mode, locked?, selection, clipboard, apple?}.
   */
  contextMenu(targetJson: string, optionsJson: string): string;
  /** LivePanelJson: what the Live side panel offers for the current document. */
  livePanel(): string;
  /** DesignCalculationsJson: the design calculation of every circuit of the current document, in the page's language. */
  designCalculations(): string;
  /** One of the canvas's gesture rules for the current document (core/canvas/gesture_calls.cpp lists them). */
  gesture(name: string, argsJson: string): string;
  delete(): void;
}

/**
 * An inspector action: a command with its arguments and the verdict of a dry run, or one whose
 * value the user types (put at `bind` inside `args`, times `scale` when given; judged when run), or
 * something the page does itself.
 */
export type InspectorAction =
  | { command: string; args: Record<string, unknown>; ok: boolean; reason?: string; key?: string }
  | { command: string; args: Record<string, unknown>; bind: string[]; scale?: number }
  | { view: 'saveBlock' | 'saveToMine' }
  /** Several commands as one step under `label` (one undo entry: run them inside one beginEdit/endEdit). */
  | { label: string; steps: { command: string; args: Record<string, unknown> }[]; ok: boolean; reason?: string; key?: string };

export interface InspectorOption {
  value: unknown;
  label: string;
  action: InspectorAction;
  swatch?: string;
  tooltip?: string;
}

export type InspectorRow =
  | { type: 'text'; label: string; value: unknown }
  | { type: 'note'; text: string; tone: 'hint' | 'warning' }
  | { type: 'list'; label: string; items: string[] }
  | { type: 'input'; id: string; label: string; value: string; maxLength: number; placeholder?: string; action: InspectorAction }
  | { type: 'number'; id: string; label: string; value: number; min: number; max: number; step: number; action: InspectorAction }
  | { type: 'check'; id: string; label: string; value: boolean; action: InspectorAction }
  | {
      type: 'choice';
      id: string;
      label: string;
      value: unknown;
      options: InspectorOption[];
      mixed?: string;
      hint?: string;
      custom?: InspectorAction;
    }
  | {
      /** An editable parameter (the editable-parameter table). */
      type: 'field';
      path: string;
      label: string;
      unit: string;
      input: 'choice' | 'number';
      value: unknown;
      options?: { value: unknown; label: string }[];
      min?: number;
      max?: number;
      step?: number;
      hint?: string;
      custom: boolean;
      customLabel?: string;
      inCatalog?: string;
      catalogValue?: unknown;
      customOption?: string;
      action: InspectorAction;
    }
  | { type: 'button'; id: string; label: string; danger?: boolean; action: InspectorAction }
  | {
      /** The connection advice of a heating appliance; `warning` marks what the design check reports missing. */
      type: 'heating';
      title: string;
      note: string;
      current: string;
      breaker: { label: string; advised: string; now: string; good: boolean };
      cable: { label: string; advised: string; now?: string; good?: boolean; fit?: InspectorRow };
      rcd: { label: string; advised: string; level: string; warning: boolean };
      needs: { text: string; warning: boolean }[];
    };

export interface InspectorJson {
  kind: 'nothing' | 'several' | 'device' | 'wire' | 'line' | 'appliance' | 'panel' | 'rail' | 'comb' | 'busbar' | 'source';
  title?: string;
  id?: string;
  rows: InspectorRow[];
  /** The project is view-only: show the rows, run nothing. */
  locked?: boolean;
}

export type DesignCheckJson =
  | {
      ok: true;
      counts: { error: number; warning: number; info: number };
      findings: { level: 'error' | 'warning' | 'info'; code: string; message: string; targets: string[] }[];
    }
  | { ok: false; error: string };

/** What the Live side panel offers: grids to set, the sun, appliances to leak, lines to fault, surge targets. */
export interface LivePanelJson {
  grids: { id: string; title: string; phases: 1 | 3; nominalV: number }[];
  solar: string[];
  appliances: { id: string; name: string }[];
  lines: { id: string; name: string }[];
  surgeTargets: { id: string; name: string }[];
  /** The grid slider's range, its presets, and the band a voltage reads as normal in. */
  voltage: { min: number; max: number; step: number; presets: number[]; normal: [number, number] };
  /** The leakage currents offered, in mA. */
  leakMa: number[];
  /** The surges offered, each with the cause it stands for. */
  surges: { ka: number; cause: string }[];
}



/** The side panel's readings of one snapshot, posted by the engine worker after its looks. */
export interface LivePanelReadingsJson {
  timeS: number;
  /** h:mm:ss, or mm:ss below an hour. */
  clock: string;
  available: Record<string, boolean>;
  leaking: { id: string; ma: number }[];
  faults: Record<string, 'short' | 'arc'>;
  solarNow: string | null;
  cloudPercent: number | null;
  /** The snapshot's findings, worded as the design check words them; only when they changed. */
  check?: DesignCheckJson;
  /** The remote's sections of chips, while the deck is on. */
  deck?: DeckJson;
  /** The probes' cards, in the order they were set. */
  probes: ProbeCardJson[];
  /** The journal's entries of the snapshot's events, in event order. */
  entries: (JournalEntryJson & { clock: string })[];
  /** While recording: the scenario events recorded so far. */
  recording?: ScenarioEventJson[];
  /** The floor plan's live values of the snapshot, when the project has points. */
  plan?: FloorLiveJson;
}
/** One figure of the calculation with what it was worked out from (shown on hover). */
export type CalculationValueJson = {
  value: number | boolean | null;
  formula: string;
  inputs: Record<string, unknown>;
};

export type DesignCalculationsJson =
  | {
      ok: true;
      title: string;
      nominalV: number;
      columns: { key: string; title: string }[];
      rows: {
        line: string;
        name: string;
        status: 'ok' | 'partial' | 'skipped';
        gaps: { code: string; params: Record<string, unknown>; message: string }[];
        device: string | null;
        deviceKind: string | null;
        curve: string | null;
        ratedA: number | null;
        phases: 1 | 3;
        feeder: boolean;
        lighting: boolean;
        cable: { cores: number; crossSectionMm2: number; lengthM: number; coreOhm: number; text: string };
        source: string | null;
        upstream: string | null;
        findings: string[];
        values: Record<string, CalculationValueJson>;
        /** The text of each column, as the table prints it. */
        cells: string[];
      }[];
      findings: { level: 'error' | 'warning' | 'info'; code: string; message: string; targets: string[] }[];
    }
  | { ok: false; error: string };

/** One group of the board drawing: markup in millimetres under a translate. */
export interface SceneGroupJson {
  id: string;
  /** Stacking layer, bottom to top (frames 0 … photos 11). */
  layer: number;
  x: number;
  y: number;
  cls?: string;
  /** data-* attributes of the group without the prefix. */
  data?: Record<string, string>;
  /** The group's inner SVG markup, escaped by the core. */
  svg: string;
}

export interface SceneDeltaJson {
  version: number;
  reset: boolean;
  width: number;
  height: number;
  groups: SceneGroupJson[];
  removed: string[];
}

export type ScenePatchJson =
  | { ok: true; width: number; height: number; groups: SceneGroupJson[]; removed: string[] }
  | ({ ok: false } & SessionRefusalJson);

export interface SessionCommandJson {
  name: string;
  /** The arguments as a sketch, e.g. {"deviceId", "railId", "position"}. */
  args: string;
}

export interface SessionLoadJson {
  ok: boolean;
  error?: string;
  issue?: Record<string, unknown>;
}

export interface SessionRefusalJson {
  /** The text the user reads, in the interface language. */
  reason?: string;
  /** Its message key relative to editor. (commands.noRoomOnRail). */
  key?: string;
  params?: Record<string, unknown>;
}

export interface SessionApplyJson extends SessionRefusalJson {
  ok: boolean;
  /** The document was replaced (a success may change nothing). */
  changed: boolean;
  version: number;
  /** The element the command created (a device, rail or panel id), when it created one. */
  id?: string;
}

export interface SessionQuickAddJson extends SessionApplyJson {
  /** The devices that landed on the first rail that received any, and that rail (name or id). */
  placed?: { ids: string[]; railId: string; rail: string };
}

export interface SessionCheckJson extends SessionRefusalJson {
  ok: boolean;
  /** The command's label, when its arguments made a command. */
  label?: string;
}

export interface SessionStateJson {
  /** +1 on every replacement of the document. */
  version: number;
  /** Display labels of the next undo and redo steps (ids replaced by names), or null. */
  undoLabel: string | null;
  redoLabel: string | null;
  lastError: string | null;
  /** Grows each time lastError is set, even to the same text: show the message again. */
  lastErrorSerial: number;
  locked: boolean;
  lockedReason: string | null;
  /** The project's name. */
  name: string;
}

export type CatalogLanguage = "uk" | "en" | "de" | "pl";

export interface CatalogOfferJson {
  price: number | null;
  currency: string;
  [field: string]: unknown;
}

export interface CatalogEntryJson {
  kind: string;
  slug: string;
  /** Ukrainian, the base language. */
  name: string;
  names: Partial<Record<CatalogLanguage, string>> & Record<string, string>;
  spec: Record<string, unknown>;
  offers?: CatalogOfferJson[];
  manufacturer?: string;
  [field: string]: unknown;
}

export interface CatalogOverlayJson {
  ok: boolean;
  error?: string;
  merged: number;
  replaced: number;
  added: number;
  skipped: number;
  count: number;
}

export interface CatalogSidebarQuery {
  search?: string;
  /** One of the category ids, or all when absent. */
  category?: string;
  /** List every member of a family even while the search is empty. */
  expandFamilies?: boolean;
}

export interface CatalogPaletteQuery {
  search?: string;
  /** Starred slugs, in the order they were starred. */
  favorites?: string[];
  /** The session's blocks() list. */
  blocks?: unknown[];
}

export interface CatalogListItemJson {
  slug: string;
  kind: string;
  name: string;
  short: string;
  meta: string;
  /** How many entries this item stands for when it represents a collapsed family. */
  family?: number;
  /** A rail device: its thumbnail is its faceplate. */
  rail?: boolean;
  /** The tooltip's hint on how the item is added. */
  hint?: string;
  /** The user's own appliance or block (it has edit, rename and delete tools). */
  own?: boolean;
  /** Blocks: the description, the part slugs left to right and the width in modules. */
  description?: string;
  parts?: string[];
  modules?: number;
}

export interface CatalogGroupJson {
  id:
    | "mine" | "favorites" | "popular" | "myBlocks" | "blocks"
    | "protection" | "switching" | "monitoring" | "outlets" | "automation" | "busbars" | "sources" | "heating" | "appliances";
  title: string;
  items: CatalogListItemJson[];
  /** myBlocks while the search is empty: the entry that saves the selection as a block. */
  save?: boolean;
}

/** The own-appliance dialog's fields. */
export interface OwnApplianceFormJson {
  name: string;
  icon: string;
  powerW: number | null;
  powerFactor: number | null;
  inrushMultiplier: number | null;
  inrushMs: number | null;
  critical?: boolean;
  profile?: Record<string, unknown>;
}

export interface OwnApplianceRecordAnswerJson {
  ok: boolean;
  /** Refused: the field and why. */
  field?: string;
  reason?: string;
  record?: { name: string; icon: string; spec: Record<string, unknown> };
}

export interface SavedBlockJson {
  ok: boolean;
  reason?: string;
  key?: string;
  /** The service record's spec: {parts, wires, combs}. */
  spec?: Record<string, unknown>;
  /** The block as blocks() shapes it, for its thumbnail (canvasItemFace's `block` option). */
  block?: Record<string, unknown>;
  devices?: number;
  wires?: number;
  combs?: number;
  modules?: number;
  /** "3 devices · 4 modules · 2 wires": the counts that are not zero. */
  summary?: string;
}

export interface CatalogSidebarJson {
  ok: boolean;
  error?: string;
  groups?: CatalogGroupJson[];
  /** The user's own appliances whose names match the search. */
  mine?: CatalogListItemJson[];
}

export interface CatalogNewRecordsJson {
  ok: boolean;
  error?: string;
  /** A device, a terminal bar, one or three combs, a source or an appliance record. */
  records?: Record<string, unknown>[];
  /** Sources only: where the source goes in `sources` (a grid after the last grid). */
  insertAt?: number;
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
  /** With looks on, each snapshot answer is followed by {type: "looks", ...SceneDeltaJson}: the board's live look. */
  setLooks(on: boolean, wireStyle: string): string;
  /** A click on the board in Live ({kind, id, testButton?}): the answers of its dispatches, then {type: "startState", map, id, value}. */
  click(clickJson: string): string;
  /** Whether panel answers carry the remote's chips; answers the current looks and panel at once. */
  setDeck(on: boolean): string;
  /** Recording on: dispatched commands become scenario events (the panel's `recording`); off answers [{type: "recorded", events}]. */
  setRecording(on: boolean): string;
  /** The right-click menu of {id, kind} in Live from the current snapshot, as JSON {title?, items}. */
  liveMenu(targetJson: string, probed: boolean): string;
  /** The probes to read ([{target, kind}] as JSON); answers the current looks and panel at once. */
  setProbes(probesJson: string): string;
  /** Why switched-on appliances have no supply, per circuit, as codes: NoSupplyCodesJson as JSON ("{}" while nothing runs). */
  noSupply(): string;
  delete(): void;
}

export type LiveChangeKind = "same" | "update" | "restart";

export type JournalLevel = "info" | "warning" | "error";

/** One journal entry as the core words an engine event (the page adds its own `id`). */
export interface JournalEntryJson {
  level: JournalLevel;
  timeS: number;
  target: string;
  title: string;
  detail: string;
}

export interface NoSupplyReasonJson {
  code: string;
  device?: string;
  id?: string;
  source?: string;
  mode?: string;
  position?: string;
  s?: number;
  v?: number;
}

/** Per circuit id: the appliance explained and its reasons, source side first. */
export type NoSupplyCodesJson = Record<string, { appliance: string; reasons: NoSupplyReasonJson[] }>;

/** Per circuit id: "⚠ " and the short reasons, the full ones, and the tooltip. */
export type NoSupplyTextsJson = Record<string, { short: string; full: string; hint: string }>;

export type ProbeKind = "device" | "line" | "wire" | "appliance";

export interface ProbeJson {
  target: string;
  kind: ProbeKind;
  sinceS: number;
  lastS: number;
  wh: number;
}

export interface ProbeCardJson {
  target: string;
  kind: ProbeKind;
  name: string;
  kindText: string;
  values: { v: number | null; a: number | null; w: number | null; kwh: number };
  texts: { v: string; a: string; w: string; kwh: string };
  note: { text: string; level: "info" | "warning" } | null;
  since: string;
}

export interface DeckChipJson {
  id: string;
  title: string;
  sub: string;
  status: string;
  tone: "danger" | "warning" | "muted" | "live" | "neutral";
  /** A press: what a Live click on the board does ({click}, for Engine.click) or an engine command. */
  press: { click: { kind: "device" | "appliance" | "source"; id: string } } | { command: { type: string; target: string } };
}

export interface DeckJson {
  sections: { id: "breakers" | "appliances" | "power" | "fault"; title: string; chips: DeckChipJson[] }[];
}

export interface TimelineJson {
  lengthS: number;
  fill: number;
  marks: { atS: number; at: number; tone: "danger" | "warning" | "neutral"; passed: boolean; tooltip: string }[];
  now: string;
  status: string;
  length: string;
}

/**
 * The live views of one Live session: `setDocument` once per load (false when the document cannot
 * be read), then JSON text in and out. `delete` frees the instance.
 */
export interface LiveTextsInstance {
  setDocument(documentJson: string): boolean;
  /** Engine events (JSON list) → JournalEntryJson[]; events without a rule make no entry. */
  journal(eventsJson: string): string;
  /** NoSupplyCodesJson (from Engine.noSupply) → NoSupplyTextsJson. */
  noSupply(codesJson: string): string;
  /** ProbeJson and a snapshot → ProbeCardJson. */
  probeCard(probeJson: string, snapshotJson: string): string;
  /** ProbeJson after a snapshot: its energy counted on, or restarted when time went back. */
  advanceProbe(probeJson: string, snapshotJson: string): string;
  /** ProbeJson[] with {target, kind} added at timeS: never twice, at most four (the oldest goes). */
  addProbe(probesJson: string, probeJson: string, timeS: number): string;
  /** A snapshot → DeckJson. */
  deck(snapshotJson: string): string;
  /** Scenario events (the selected scenario's or the recording's) → TimelineJson. */
  timeline(eventsJson: string, nowS: number, recording: boolean): string;
  delete(): void;
}

export type SingleLineExportFormat = "svg" | "html" | "json";

/** What singleLineDiagram answers. `fileName` has no extension ("{name} — single-line diagram"). */
export type SingleLineDiagramJson =
  | { ok: true; empty: boolean; width: number; height: number; svg: string; fileName: string }
  | { ok: false; error: string };

/** The laid-out model: node centres, rows and flags; edges as polylines. */
export interface SingleLineModelJson {
  empty: boolean;
  width: number;
  height: number;
  /** Left edge of the column of unconnected nodes, when there are some. */
  looseX?: number;
  nodes: {
    id: string;
    kind: "source" | "device" | "line";
    /** The source type, the device kind, or "line". */
    type: string;
    phases: 1 | 3;
    x: number;
    y: number;
    row: number;
    leaf: boolean;
    loose: boolean;
    mirrored: boolean;
  }[];
  edges: { from: string; to: string; fromPort?: string; toPort?: string; points: [number, number][] }[];
}

// ---- Floor plan ----

/** Centimetres on the plan: x to the right, y downwards. */
export interface PlanPointJson {
  x: number;
  y: number;
}

export interface FloorViewOptionsJson {
  /** The storey shown; one that no longer exists falls back to the first. */
  floorId?: string;
  /** Screen pixels per centimetre (0.1 .. 3): label boxes and wall label places keep their pixel size. */
  zoom?: number;
  /** The line whose route is drawn (hovered legend row, else the selected point's line). */
  highlightedLine?: string;
  /** The room whose wall lengths are labelled. */
  selectedRoom?: string;
  mode?: "edit" | "live";
}

export interface FloorViewRoomJson {
  id: string;
  name: string;
  kind: "living" | "bedroom" | "kitchen" | "bathroom" | "corridor" | null;
  polygon: PlanPointJson[];
  areaM2: number;
  /** "{v} m²" with one decimal. */
  area: string;
  /** The label box (centimetres) in the first free corner of the room. */
  label: { corner: "top-left" | "top-right" | "bottom-left" | "bottom-right"; x: number; y: number; w: number; h: number };
  selected: boolean;
}

export interface FloorViewOpeningJson {
  id: string | null;
  roomId: string;
  kind: "door" | "window";
  p0: PlanPointJson;
  p1: PlanPointJson;
  /** Unit normal into the room. */
  normal: PlanPointJson;
  /** The drawn width (clamped to the wall). */
  widthCm: number;
  title: string;
}

export interface FloorViewPointJson {
  id: string;
  kind: "outlet" | "light" | "switch";
  lineId: string;
  x: number;
  y: number;
  colour: string;
  /** The stored height, shown under the mark; null when the kind's default applies. */
  heightCm: number | null;
  roomId: string | null;
  threePhase: boolean;
  controls: string[];
  /** A light switch's stored state (not Live's). */
  on: boolean;
  appliances: { id: string; name: string; icon: string | null }[];
  title: string;
}

export interface FloorViewRouteJson {
  lineId: string;
  colour: string;
  /** Polylines of the route on this storey (each at least 2 points). */
  runs: PlanPointJson[][];
  /** Where the cable comes up from a board on another storey. */
  riser: PlanPointJson | null;
  riserTitle: string;
}

export interface FloorViewLegendRowJson {
  lineId: string;
  name: string;
  colour: string;
  lengthM: number | null;
  /** "{v} m" when the plan gives a length. */
  length: string | null;
  /** "{n} pt | {n} pts". */
  points: string;
  /** "No breaker" when the line is not fed by a rated device, else null. */
  noBreaker: string | null;
  title: string;
}

export interface FloorViewJson {
  floorId: string;
  floors: { id: string; name: string }[];
  rooms: FloorViewRoomJson[];
  /** The neighbouring storey's rooms, drawn dashed. */
  guideRooms: { id: string; polygon: PlanPointJson[] }[];
  openings: FloorViewOpeningJson[];
  points: FloorViewPointJson[];
  links: { switchId: string; lightId: string; from: PlanPointJson; to: PlanPointJson; on: boolean }[];
  boards: { panelId: string; name: string; x: number; y: number; title: string }[];
  route: FloorViewRouteJson | null;
  /** Wall lengths of the selected room, each at its least crowded place. */
  wallLabels: { x: number; y: number; vertical: boolean; text: string }[];
  legend: {
    head: string;
    rows: FloorViewLegendRowJson[];
    none: string | null;
    /** Edit mode: the lines whose plan length differs by 1 m or more, as the command that takes them. */
    take: { label: string; title: string; command: "SetLineLengths"; args: { lengths: Record<string, number> } } | null;
    placeBoard: string | null;
    unplacedHead: string | null;
    unplaced: { id: string; kind: "outlet" | "light" | "switch"; kindName: string; colour: string; appliances: string }[];
  };
  /** The box to fit: the storey's rooms and points, else the guide rooms, else 0..1000 × 0..700. */
  fit: { minX: number; minY: number; maxX: number; maxY: number };
  /** The 3D plan's input (live values are added by the page from the snapshot). */
  plan3d: {
    floorId: string;
    points: {
      id: string;
      kind: "outlet" | "light" | "switch";
      x: number;
      y: number;
      roomId: string | null;
      colour: string;
      heightCm: number | null;
      threePhase: boolean;
      controls: string[];
    }[];
    boards: { id: string; x: number; y: number; name: string }[];
    route: FloorViewRouteJson | null;
    litRooms: string[];
  };
}

/** The floor view's Live values of one snapshot (core/plan/floor_live.h). */
export interface FloorLiveJson {
  /** `note`: a light's state as its tooltip adds it ("on", "no voltage …"). */
  points: Record<string, { energised: boolean; lit: boolean; dark: boolean; drawing: boolean; dead: boolean; on?: boolean; note?: string }>;
  /** Per circuit: the current, its load against the breaker, and "{a} A · {w}" or "Overload" while current flows. */
  lines: Record<string, { currentA: number; load: 'high' | 'over' | null; text: string | null }>;
  appliances: Record<string, { on: boolean; powered: boolean; running: boolean; powerW: number; power: string | null }>;
  litRooms: string[];
}

/** The plan editor's rules, reached as Session.gesture("plan." + name, args) (core/plan/placement.h). */
export type PlanGestureName =
  | "place" | "lineFor" | "picker" | "panels" | "snap" | "fit" | "newRoomStart" | "newRoom" | "roomMove"
  | "corner" | "cornerEdit" | "openingAdd" | "openingDrag" | "pointDrag" | "removeFloor";

export interface CoreModuleOptions {
  wasmBinary?: ArrayBuffer | Uint8Array;
  locateFile?: (path: string, prefix: string) => string;
}

declare const createTarvelCore: (options?: CoreModuleOptions) => Promise<TarvelCoreModule>;
export default createTarvelCore;

/** The energy-lab dialog's runs (core/views/lab_view.h); `delete` frees the instance. */
export interface LabResultsInstance {
  /** {label, doc, cfg, report?, summary?, error?, ms}; an unreadable run is kept as failed; false only for text that is no JSON object. */
  add(runJson: string): boolean;
  clear(): void;
  /** LabComparisonJson. */
  comparison(): string;
  /** LabChartJson[] of one run for a container `width` px wide. */
  charts(run: number, width: number): string;
  /** LabTablesJson of one run. */
  tables(run: number): string;
  delete(): void;
}

export interface LabComparisonJson {
  title: string;
  columns: string[];
  rows: { key: string; label: string; cells: (string | null)[]; best: number | null }[];
  failures: { column: number; text: string }[];
  ticks: (string | null)[];
}

export interface LabChartJson {
  key: 'power' | 'generation' | 'charge';
  title: string;
  width: number;
  height: number;
  plot: { left: number; right: number; top: number; bottom: number };
  grid: { y: number; label: string }[];
  ticks: { x: number; label: string }[];
  shading: { x0: number; x1: number; label: string }[];
  series: { name: string; path: string; end: { y: number; text: string } }[];
  samples: { x: number; time: string; values: string[] }[];
}

export interface LabTableJson {
  title: string;
  head: string[];
  rows: { cells: string[]; critical?: boolean }[];
}

export interface LabTablesJson {
  failure?: string;
  sources?: LabTableJson;
  appliances?: LabTableJson;
  meters?: LabTableJson;
  criticalTag?: string;
  eventsTitle?: string;
  events?: { level: 'info' | 'warning' | 'error'; time: string; title: string; detail: string }[];
  noEvents?: string | null;
  ticks?: string;
}

/** A scenario event as a project stores it: {atS, type, target, value?, phase?, offS?, onS?}. */
export interface ScenarioEventJson {
  atS: number;
  type: string;
  target: string;
  value?: unknown;
  phase?: string;
  offS?: number;
  onS?: number;
}

// ---- Parts list ----

export type SpecSection = "enclosures" | "devices" | "busbars" | "cables" | "wires" | "fixtures" | "equipment";
export type SpecDeviceColumn =
  | "n" | "group" | "designation" | "name" | "rating" | "tag" | "text" | "bottom" | "lines" | "cable" | "ratedA" | "phases";

export interface SpecRequest {
  document: unknown;
  /** specExport only: csv (the tab's table), xlsx (both tabs), text (the clipboard text). */
  format?: "csv" | "xlsx" | "text";
  tab?: "purchase" | "devices";
  /** As stored under tarvel:spec-columns; anything invalid reads as the defaults. */
  columns?: unknown;
}

export interface SpecLineModel {
  section: SpecSection;
  /** What an own price is stored under (SetSpecPrice). */
  key: string;
  item: Record<string, unknown>;
  name: string;
  quantity: number;
  unit: "pcs" | "m";
  quantityText: string;
  refs: Record<string, number>;
  unmeasured?: number;
  remark: string;
  unitPrice: number | null;
  total: number | null;
  priceSource: "manual" | "catalog" | null;
  /** The first catalog offer among the references ({price, currency, slug} and the service's fields), or null. */
  offer: Record<string, unknown> | null;
  /** The price field's tooltip (catalog shop and date, or how own prices work). */
  priceHint: string;
  /** The unit price and the line's amount as money in the interface language, when priced. */
  unitPriceText?: string;
  totalText?: string;
  /** The unit price as its field shows it: the bare number with the language's decimal mark. */
  unitPriceInput?: string;
  /** The first offer's shop address with from=spec, when there is one. */
  buyUrl?: string;
}

export interface SpecDeviceRowModel {
  deviceId: string;
  n: number;
  group: string;
  designation: string;
  name: string;
  rating: string;
  tag: string;
  text: string;
  bottom: string;
  lines: string;
  cable: string;
  ratedA: number | string;
  phases: string;
  edited: boolean;
  autoTag: string;
  autoText: string;
  autoBottom: string;
}

export interface SpecModel {
  /** Rows in display order; `groups` slice them. */
  lines: SpecLineModel[];
  groups: { section: SpecSection; title: string; first: number; count: number }[];
  totals: { amount: number; priced: number; unpriced: number; amountText?: string; unpricedText?: string };
  devices: { railId: string; title: string; rows: SpecDeviceRowModel[] }[];
  fileName: string;
  columns: SpecDeviceColumn[];
  /** Every column of the table by device in its order: its title and, for typed marks, their longest length. */
  columnChoices: { key: SpecDeviceColumn; title: string; maxLength?: number }[];
  /** Nothing to list: copying and exports are disabled. */
  empty: boolean;
  /** No device on a rail: the by-device tab says so. */
  noDevices: boolean;
}

// ---- Built-in templates ----

export type TemplateType = "bench" | "apartment" | "house" | "solar" | "blank";

export interface TemplateInfoJson {
  id: string;
  type: TemplateType;
  /** false: reachable by id only (the editor's template query, embeds). */
  listed: boolean;
  name: string;
  description: string;
  scheme: string;
  /** The new project's name. */
  project: string;
}

export interface TemplateGalleryCardJson {
  id: string;
  type: TemplateType;
  typeLabel: string;
  name: string;
  scheme: string;
  description: string;
}

export interface TemplateGalleryJson {
  title: string;
  search: string;
  close: string;
  typeNav: string;
  note: string;
  /** The community tab's label (its count comes from the service). */
  community: string;
  /** "All" (type "") first, then one button per type with its count. */
  types: { type: TemplateType | ""; label: string; count: number; active: boolean }[];
  cards: TemplateGalleryCardJson[];
  /** The text shown when no card matches, else null. */
  nothing: string | null;
}

export type TemplateBuildJson = { ok: true; document: string } | { ok: false; error: string };
