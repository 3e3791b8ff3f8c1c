// Values fixed at build time by the Vite configuration.
declare const __TARVEL_VERSION__: string;
declare const __TARVEL_BUILD__: string;

/** The desktop host's bridge, present only inside its web view. */
interface TarvelHost {
  invoke<T = unknown>(command: string, args?: Record<string, unknown>): Promise<T>;
}
declare var tarvelHost: TarvelHost | undefined;

interface Window {
  /** How many calls the board canvas made into the core (read by the end-to-end tests). */
  tarvelCoreCalls?: () => number;
}
