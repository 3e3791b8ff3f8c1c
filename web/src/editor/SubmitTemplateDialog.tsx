// Offering the open server project to the community gallery: a top-bar button (only where the
// service offers the gallery and the organisation may edit) and its dialog with the name, the
// description and whether to show the author. An earlier submission of this project (pending,
// else approved) fills the fields; after sending, the dialog shows the pending state and a link to
// the user's templates. The service checks the name's length and the verified e-mail again.
import { useEffect, useState } from 'react';

import { createStore, type Store, useStore } from '../canvas/store';
import { currentLocale, t } from '../i18n/messages';
import { catalog, community, projects, session } from '../service/endpoints';
import type { ProjectsState } from '../service/projects';
import { projectsStore } from '../service/projects_client';
import { Dialog } from '../shell/Dialog';

export interface Submission {
  project_id?: string | number;
  status?: string;
  name?: string;
  description?: string;
  show_author?: boolean;
}

/** The submission a new one starts from: this project's pending one, else its approved one. */
export function earlierSubmission(list: unknown, projectId: string): Submission | null {
  if (!Array.isArray(list)) return null;
  const own = (list as Submission[]).filter((s) => s && typeof s === 'object' && String(s.project_id) === projectId);
  return own.find((s) => s.status === 'pending') ?? own.find((s) => s.status === 'approved') ?? null;
}

export const templateNameMin = 3;
export const templateNameMax = 120;
export const templateDescriptionMax = 1000;

/** The button, shown for a saved server project of an organisation that may edit, when the gallery is on. */
export function SubmitTemplateButton({ className }: { className?: string }) {
  const store = projectsStore();
  const state = useStore((store?.state ?? noProjects) as Store<ProjectsState | null>);
  const [gallery, setGallery] = useState(false);
  const [open, setOpen] = useState(false);
  useEffect(() => {
    let gone = false;
    catalog
      .features()
      .then((f) => !gone && setGallery(f?.community_templates !== false))
      .catch(() => !gone && setGallery(false));
    return () => {
      gone = true;
    };
  }, []);
  const id = state?.currentId;
  if (!gallery || !state || state.kind !== 'server' || state.readOnly || state.shared || !id || id.startsWith('draft-')) return null;
  return (
    <>
      <button type="button" className={className} data-testid="submit-template" title={t('app.topBar.submitTemplate.button')} onClick={() => setOpen(true)}>
        {t('app.topBar.submitTemplate.button')}
      </button>
      {open && <SubmitTemplateDialog org={state.scope} projectId={id} onClose={() => setOpen(false)} />}
    </>
  );
}

/** Before the page started its projects store. */
const noProjects: Store<ProjectsState | null> = createStore<ProjectsState | null>(null);

interface Props {
  org: string;
  projectId: string;
  onClose(): void;
}

export function SubmitTemplateDialog({ org, projectId, onClose }: Props) {
  const [name, setName] = useState('');
  const [description, setDescription] = useState('');
  const [showAuthor, setShowAuthor] = useState(true);
  const [earlier, setEarlier] = useState(false);
  const [verified, setVerified] = useState(true);
  const [phase, setPhase] = useState<'form' | 'sending' | 'pending'>('form');
  const [error, setError] = useState('');

  useEffect(() => {
    let gone = false;
    void session
      .me()
      .then((me) => !gone && setVerified(me.email_verified !== false))
      .catch(() => {});
    void community
      .mine()
      .then((list) => {
        const found = earlierSubmission(list, projectId);
        if (gone || !found) return;
        setName(found.name ?? '');
        setDescription(found.description ?? '');
        setShowAuthor(found.show_author !== false);
        setEarlier(true);
      })
      .catch(() => {});
    return () => {
      gone = true;
    };
  }, [projectId]);

  const trimmed = name.trim();
  const valid = trimmed.length >= templateNameMin && trimmed.length <= templateNameMax;

  const submit = async () => {
    if (!valid || !verified) return;
    setPhase('sending');
    setError('');
    try {
      // The gallery gets the project as stored: what is on the board is saved first.
      await projectsStore()?.saveNow();
      await projects.publishTemplate(org, projectId, {
        name: trimmed,
        description: description.trim(),
        locale: currentLocale(),
        show_author: showAuthor,
      });
      setPhase('pending');
    } catch (e) {
      setError(t('app.topBar.submitTemplate.failed', { error: e instanceof Error ? e.message : String(e) }));
      setPhase('form');
    }
  };

  return (
    <Dialog title={t('app.topBar.submitTemplate.title')} onClose={onClose} testId="submit-template-dialog">
      {phase === 'pending' ? (
        <div className="library-form">
          <p data-testid="submit-template-pending">{t('app.topBar.submitTemplate.pending')}</p>
          <p>
            <a href="/projects?templates=mine">{t('app.topBar.submitTemplate.mine')}</a>
          </p>
        </div>
      ) : (
        <form
          className="library-form"
          onSubmit={(e) => {
            e.preventDefault();
            void submit();
          }}
        >
          <p className="library-hint">{t('app.topBar.submitTemplate.lead')}</p>
          {earlier && <p className="library-hint">{t('app.topBar.submitTemplate.earlier')}</p>}
          <label className="library-field">
            <span>{t('app.topBar.submitTemplate.name')}</span>
            <input
              data-testid="submit-template-name"
              value={name}
              maxLength={templateNameMax}
              title={t('app.topBar.submitTemplate.nameHint')}
              autoFocus
              onChange={(e) => setName(e.target.value)}
            />
          </label>
          <label className="library-field">
            <span>{t('app.topBar.submitTemplate.description')}</span>
            <textarea
              className="library-textarea"
              rows={4}
              value={description}
              maxLength={templateDescriptionMax}
              onChange={(e) => setDescription(e.target.value)}
            />
          </label>
          <label className="library-check">
            <input type="checkbox" checked={showAuthor} onChange={(e) => setShowAuthor(e.target.checked)} />
            <span>{t('app.topBar.submitTemplate.showAuthor')}</span>
          </label>
          {!verified && <p className="dialog-error">{t('app.topBar.submitTemplate.verify')}</p>}
          {error && (
            <p className="dialog-error" role="alert">
              {error}
            </p>
          )}
          <div className="dialog-actions">
            <button type="button" className="library-button" onClick={onClose}>
              {t('app.topBar.submitTemplate.cancel')}
            </button>
            <button type="submit" className="library-button primary" disabled={!valid || !verified || phase === 'sending'}>
              {t(phase === 'sending' ? 'app.topBar.submitTemplate.sending' : 'app.topBar.submitTemplate.submit')}
            </button>
          </div>
        </form>
      )}
    </Dialog>
  );
}
