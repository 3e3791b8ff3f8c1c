// Values fixed at build time by the Vite configuration.
declare const __TARVEL_VERSION__: string;
declare const __TARVEL_BUILD__: string;
