// Saving to an account is offered to a guest who works on a project kept in this browser (not one
// opened by a link). Going to sign in or up from the editor remembers that project, so that the new
// session can move it into the account; the form comes back here afterwards.
import { rememberSigningIn } from '../service/guest_projects';
import { projectsStore } from '../service/projects_client';
import { auth } from '../service/session_client';
import { navigate } from '../shell/router';

export function accountOffered(): boolean {
  if (auth.state.get().status === 'user') return false;
  const s = projectsStore()?.get();
  return !!s && s.kind === 'local' && !s.shared && s.currentId !== null && !s.currentId.startsWith('draft-');
}

/** Goes to the sign-in or registration form, taking the project on the board along when offered. */
export function goToAccount(form: 'login' | 'register', fromEditor = true): void {
  const id = projectsStore()?.get().currentId;
  if (fromEditor && accountOffered() && id) rememberSigningIn(globalThis.localStorage, id);
  navigate(`/${form}?next=${encodeURIComponent(location.pathname + location.search)}`);
}

export const saveToAccount = (): void => goToAccount('register');
