// Labels of the project opener page in the interface languages.
import type { Language } from './language';

interface PageText {
  openFile: string;
  dropHint: string;
  sources: string;
  device: string;
  kind: string;
  position: string;
  width: string;
  state: string;
  modules(used: number, total: number): string;
  system(phaseSystem: string, voltage: number): string;
  counts(c: { wires: number; lines: number; fixtures: number; appliances: number }): string;
}

const en: PageText = {
  openFile: 'Open a project file…',
  dropHint: 'or drop a .tarvel.json file here',
  sources: 'Sources',
  device: 'Device',
  kind: 'Kind',
  position: 'Position',
  width: 'Width, modules',
  state: 'State',
  modules: (used, total) => `${used} of ${total} modules used`,
  system: (ps, v) => `${ps === 'three' ? 'three-phase' : 'single-phase'}, ${v} V`,
  counts: (c) => `wires: ${c.wires}, circuits: ${c.lines}, points: ${c.fixtures}, appliances: ${c.appliances}`,
};

const uk: PageText = {
  openFile: 'Відкрити файл проєкту…',
  dropHint: 'або перетягніть сюди файл .tarvel.json',
  sources: 'Джерела',
  device: 'Пристрій',
  kind: 'Тип',
  position: 'Позиція',
  width: 'Ширина, модулів',
  state: 'Стан',
  modules: (used, total) => `зайнято ${used} з ${total} модулів`,
  system: (ps, v) => `${ps === 'three' ? 'трифазна' : 'однофазна'}, ${v} В`,
  counts: (c) => `дротів: ${c.wires}, ліній: ${c.lines}, точок: ${c.fixtures}, споживачів: ${c.appliances}`,
};

export function pageText(lang: Language): PageText {
  return lang === 'uk' ? uk : en;
}
