// The page of a route whose screen this client does not have yet: its title and the way to the projects.
import { t } from '../i18n/messages';
import { navigate } from './router';

export default function PendingPage({ titleKey }: { titleKey: string }) {
  return (
    <main className="opener" data-testid="pending-page">
      <h1>{t(titleKey).split(' · ')[0]}</h1>
      <p>
        <a
          href="/projects"
          onClick={(e) => {
            e.preventDefault();
            navigate('/projects');
          }}
        >
          {t('account.common.toProjects')}
        </a>
      </p>
    </main>
  );
}
