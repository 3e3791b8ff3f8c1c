// Built-in templates for the page: a template's project text from the core (built once per page,
// in the language of its first build), and the editor address's `template` query, read once at
// start. A template that does not build is a defect: it is logged with [templates] and never
// becomes a half-built project.
import type { TemplateBuildJson, TemplateGalleryJson } from 'tarvel-core';

import type { Core } from '../core/core';
import type { ProjectsStore } from './projects';

export type TemplateText = { ok: true; text: string } | { ok: false; error: string };

export function templateText(core: Core, id: string): TemplateText {
  const build = JSON.parse(core.module.templatesBuild(id)) as TemplateBuildJson;
  if (build.ok) return { ok: true, text: build.document };
  console.error('[templates]', build.error);
  return { ok: false, error: build.error };
}

export function templateGallery(core: Core, query: string, type: string, communityOpen = false): TemplateGalleryJson {
  return JSON.parse(core.module.templatesGallery(JSON.stringify({ query, type, communityOpen }))) as TemplateGalleryJson;
}

/**
 * The editor opened with `?template=ID`: the query leaves the address first; a known id becomes a
 * new project (the one open stays stored), an unknown one leaves the empty project.
 */
export async function openTemplateInAddress(core: Core, projects: ProjectsStore, lang: string): Promise<void> {
  const url = new URL(globalThis.location.href);
  const id = url.searchParams.get('template');
  if (id === null) return;
  url.searchParams.delete('template');
  history.replaceState(history.state, '', url.pathname + url.search + url.hash);
  if (!core.module.templatesKnows(id)) {
    console.warn('[templates] no template', id);
    return;
  }
  const built = templateText(core, id);
  if (!built.ok) return;
  const read = core.readText(built.text, lang);
  if (read.ok) await projects.create(read.document);
}
