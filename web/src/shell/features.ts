// Feature switches (store `features`): all on by default; the service's answer lays its values over them.
import { createStore } from '../canvas/store';
import { catalog } from '../service/endpoints';

export type FeatureName = 'floor_plan' | 'energy_lab' | 'photo_import' | 'community_templates';

const defaults: Record<string, unknown> = { floor_plan: true, energy_lab: true, photo_import: true, community_templates: true };

export const features = createStore<Record<string, unknown>>(defaults);

export async function loadFeatures(fetchSwitches: () => Promise<unknown> = catalog.features): Promise<void> {
  try {
    const answer = await fetchSwitches();
    if (typeof answer === 'object' && answer !== null && !Array.isArray(answer)) features.set({ ...defaults, ...(answer as Record<string, unknown>) });
  } catch {
    // The defaults stay.
  }
}

export function enabled(name: FeatureName | string): boolean {
  return features.get()[name] !== false;
}
