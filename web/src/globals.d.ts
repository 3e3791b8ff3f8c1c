// Values fixed at build time by the Vite configuration.
declare const __TARVEL_VERSION__: string;
declare const __TARVEL_BUILD__: string;

interface Window {
  /** How many calls the board canvas made into the core (read by the end-to-end tests). */
  tarvelCoreCalls?: () => number;
}
