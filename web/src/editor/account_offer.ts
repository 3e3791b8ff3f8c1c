// Saving to an account is offered to a guest who works on a project kept in this browser (not one
// opened by a link). Taking the offer remembers the project, so that signing up can move it into the
// new account, and goes to registration, which comes back here.
import { projectsStore } from '../service/projects_client';

/** The local project a guest was working on when setting out to sign in or up. */
export const guestSigningInKey = 'tarvel:guest-signing-in';

export function accountOffered(): boolean {
  const s = projectsStore()?.get();
  return !!s && s.kind === 'local' && !s.shared && s.currentId !== null;
}

export function saveToAccount(): void {
  const id = projectsStore()?.get().currentId;
  try {
    if (id) localStorage.setItem(guestSigningInKey, id);
  } catch {
    // The project stays in this browser; only the offer to move it is lost.
  }
  location.assign(`/register?next=${encodeURIComponent(location.pathname + location.search)}`);
}
