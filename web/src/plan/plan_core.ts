// The floor plan's door to the core: the storey's view model, drag previews, the placement rules
// (core/plan/placement.h, reached as the session's "plan." gestures) and command runs. Calls are
// counted with the board canvas's, so tests can check that panning and zooming make none.
import type { FloorViewJson, FloorViewOptionsJson, SessionApplyJson } from 'tarvel-core';

import type { BoardCore, CommandCall } from '../canvas/board_core';

export class PlanCore {
  constructor(readonly board: BoardCore) {}

  view(options: FloorViewOptionsJson): FloorViewJson {
    this.board.calls++;
    return JSON.parse(this.board.session.floorView(JSON.stringify(options))) as FloorViewJson;
  }

  /** The view as the command would leave it, or null when the command refuses. */
  preview(call: CommandCall, options: FloorViewOptionsJson): FloorViewJson | null {
    this.board.calls++;
    const answer = JSON.parse(this.board.session.floorPreview(call.name, JSON.stringify(call.args), JSON.stringify(options))) as {
      ok: boolean;
      view?: FloorViewJson;
    };
    return answer.ok && answer.view ? answer.view : null;
  }

  rule<T>(name: string, args: Record<string, unknown>): T {
    return this.board.gesture<T>(`plan.${name}`, args);
  }

  apply(call: CommandCall): SessionApplyJson {
    return this.board.apply(call);
  }
}
