// The blanking plate picked with a click in the palette: a selected rail then offers to fill its
// free modules with it (the inspector passes it to the core).
import { createStore } from '../../canvas/store';

export const pickedBlankStore = createStore<string | null>(null);
