// Sign-in and registration: one form in two modes inside the account layout, field errors beside
// their fields, the second factor when the account asks for it, and the way back to `next`.
import { type FormEvent, type ReactNode, useEffect, useRef, useState } from 'react';

import { useStore } from '../canvas/store';
import { currentLocale, t } from '../i18n/messages';
import { ApiError } from '../service/api';
import { session } from '../service/endpoints';
import { projectsStore } from '../service/projects_client';
import { auth } from '../service/session_client';
import { navigate } from './router';
import { signInTarget } from './routes';
import { siteUrl } from './site';
import './account.css';

/** The frame of the account pages: the product's mark and tagline, the page, the site's links. */
export function AccountLayout({ children }: { children: ReactNode }) {
  return (
    <div className="account-layout" data-testid="account-layout">
      <header className="account-head">
        <a className="account-brand" href={siteUrl('/')}>
          <span className="account-mark" aria-hidden="true">
            ⚡
          </span>
          <span>Tarvel</span>
        </a>
        <span className="account-tagline">{t('account.layout.tagline')}</span>
      </header>
      <main className="account-main">{children}</main>
      <footer className="account-foot">
        <a href={siteUrl('/')}>{t('account.layout.home')}</a>
        <a href={siteUrl('/privacy')}>{t('account.layout.privacy')}</a>
        <a href={siteUrl('/terms')}>{t('account.layout.terms')}</a>
        <a href={siteUrl('/contacts')}>{t('account.layout.contacts')}</a>
      </footer>
    </div>
  );
}

/** A password input with a button that shows or hides what was typed. */
export function PasswordField(props: {
  id: string;
  label: string;
  value: string;
  onChange(value: string): void;
  autoComplete: string;
  error?: string;
  testId?: string;
}) {
  const [shown, setShown] = useState(false);
  const toggle = t(shown ? 'account.common.hidePassword' : 'account.common.showPassword');
  return (
    <div className="account-field">
      <label htmlFor={props.id}>{props.label}</label>
      <div className="password-row">
        <input
          id={props.id}
          type={shown ? 'text' : 'password'}
          autoComplete={props.autoComplete}
          value={props.value}
          onChange={(e) => props.onChange(e.target.value)}
          aria-invalid={props.error ? true : undefined}
          data-testid={props.testId}
          required
        />
        <button type="button" className="password-toggle" aria-pressed={shown} aria-label={toggle} title={toggle} onClick={() => setShown((s) => !s)}>
          <svg width="18" height="18" viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth="2" strokeLinecap="round" strokeLinejoin="round" aria-hidden="true">
            <path d="M2 12s3.5-7 10-7 10 7 10 7-3.5 7-10 7S2 12 2 12z" />
            <circle cx="12" cy="12" r="3" />
            {shown && <path d="M4 4l16 16" />}
          </svg>
        </button>
      </div>
      {props.error && (
        <p className="field-error" role="alert">
          {props.error}
        </p>
      )}
    </div>
  );
}

function TextField(props: {
  id: string;
  label: string;
  type?: string;
  value: string;
  onChange(value: string): void;
  autoComplete: string;
  maxLength?: number;
  error?: string;
  testId?: string;
}) {
  return (
    <div className="account-field">
      <label htmlFor={props.id}>{props.label}</label>
      <input
        id={props.id}
        type={props.type ?? 'text'}
        autoComplete={props.autoComplete}
        maxLength={props.maxLength}
        value={props.value}
        onChange={(e) => props.onChange(e.target.value)}
        aria-invalid={props.error ? true : undefined}
        data-testid={props.testId}
        required
      />
      {props.error && (
        <p className="field-error" role="alert">
          {props.error}
        </p>
      )}
    </div>
  );
}

/** Goes to the target: an authorisation request by a full page load, anything else by the router. */
function goTo(target: string): void {
  if (target.startsWith('/oauth/authorize?')) globalThis.location.assign(target);
  else navigate(target, { replace: true });
}

type Fields = Partial<Record<'name' | 'email' | 'password', string>>;

function failureText(error: unknown, twoFactor: 'code' | 'recovery' | null): { line: string | null; fields: Fields } {
  if (!(error instanceof ApiError)) return { line: t('account.common.serverDownRetry'), fields: {} };
  const fields: Fields = { name: error.field('name'), email: error.field('email'), password: error.field('password') };
  if (twoFactor && error.status === 422) {
    return { line: t(twoFactor === 'code' ? 'account.auth.twoFactor.wrongCode' : 'account.auth.twoFactor.wrongRecovery'), fields: {} };
  }
  if (error.status === 429) return { line: t('account.common.tooManyAttempts'), fields };
  if (error.status >= 500) return { line: t('account.common.serverDownRetry'), fields };
  const shownBeside = Object.values(fields).some((m) => m !== undefined);
  return { line: shownBeside ? null : error.message, fields };
}

export default function SignInPage({ mode, query }: { mode: 'login' | 'register'; query: URLSearchParams }) {
  const { status, lost } = useStore(auth.state);
  const target = signInTarget(query.get('next'));
  const [name, setName] = useState('');
  const [email, setEmail] = useState('');
  const [password, setPassword] = useState('');
  const [again, setAgain] = useState('');
  const [sending, setSending] = useState(false);
  const [line, setLine] = useState<string | null>(null);
  const [fields, setFields] = useState<Fields>({});
  const [twoFactor, setTwoFactor] = useState<'code' | 'recovery' | null>(query.get('two_factor') === '1' ? 'code' : null);
  const [code, setCode] = useState('');
  const sendingRef = useRef(false);

  // Signed in already (or just now, by another tab): straight to the target.
  useEffect(() => {
    if (status === 'user' && !lost && !sendingRef.current) goTo(target);
  }, [status, lost, target]);

  useEffect(() => {
    setLine(null);
    setFields({});
  }, [mode]);

  const run = async (work: () => Promise<boolean>) => {
    sendingRef.current = true;
    setSending(true);
    setLine(null);
    setFields({});
    try {
      const leave = await work();
      if (!leave) return;
      if (auth.get().status !== 'user') {
        setLine(t('account.auth.sessionFailed'));
        return;
      }
      // Changes that could not be saved while the session was gone are saved now.
      await projectsStore()?.saveNow();
      goTo(target);
    } catch (error) {
      const failure = failureText(error, twoFactor);
      setLine(failure.line);
      setFields(failure.fields);
    } finally {
      sendingRef.current = false;
      setSending(false);
    }
  };

  const submit = (e: FormEvent) => {
    e.preventDefault();
    if (sending) return;
    if (mode === 'login') {
      void run(async () => {
        const answer = await auth.login(email.trim(), password);
        if (answer.twoFactor) {
          setTwoFactor('code');
          return false;
        }
        return true;
      });
    } else {
      void run(async () => {
        await auth.register(name.trim(), email.trim(), password, again);
        return true;
      });
    }
  };

  const submitCode = (e: FormEvent) => {
    e.preventDefault();
    const value = code.replace(/\s+/g, '');
    if (sending || value === '') return;
    void run(async () => {
      await auth.twoFactorChallenge(twoFactor === 'recovery' ? { recovery_code: value } : { code: value });
      return true;
    });
  };

  const keepNext = (path: string) => (query.get('next') !== null ? `${path}?next=${encodeURIComponent(query.get('next') ?? '')}` : path);
  const link = (to: string, text: string, testId?: string) => (
    <a
      href={to}
      data-testid={testId}
      onClick={(e) => {
        e.preventDefault();
        navigate(to);
      }}
    >
      {text}
    </a>
  );

  if (twoFactor) {
    const recovery = twoFactor === 'recovery';
    return (
      <AccountLayout>
        <form className="account-card" onSubmit={submitCode} noValidate data-testid="two-factor-form">
          <h1>{t('account.auth.twoFactor.title')}</h1>
          <p className="account-lead">{t(recovery ? 'account.auth.twoFactor.leadRecovery' : 'account.auth.twoFactor.leadCode')}</p>
          <div className="account-field">
            <label htmlFor="two-factor-code">{t(recovery ? 'account.auth.twoFactor.recoveryCode' : 'account.auth.twoFactor.code')}</label>
            <input
              id="two-factor-code"
              value={code}
              onChange={(e) => setCode(e.target.value)}
              inputMode={recovery ? 'text' : 'numeric'}
              autoComplete={recovery ? 'off' : 'one-time-code'}
              maxLength={recovery ? 32 : 6}
              placeholder={recovery ? 'xxxxxxxxxx-xxxxxxxxxx' : '123456'}
            />
          </div>
          {line && (
            <p className="form-error" role="alert" data-testid="sign-in-error">
              {line}
            </p>
          )}
          <button type="submit" className="button button-primary account-submit" disabled={sending || code.trim() === ''}>
            {sending ? t('account.common.wait') : t('account.common.signIn')}
          </button>
          <button
            type="button"
            className="link-button"
            onClick={() => {
              setTwoFactor(recovery ? 'code' : 'recovery');
              setCode('');
              setLine(null);
            }}
          >
            {t(recovery ? 'account.auth.twoFactor.useApp' : 'account.auth.twoFactor.useRecovery')}
          </button>
        </form>
      </AccountLayout>
    );
  }

  const googleError = query.get('error');
  const register = mode === 'register';
  const forgot = email.trim() !== '' ? `/forgot-password?email=${encodeURIComponent(email.trim())}` : '/forgot-password';
  return (
    <AccountLayout>
      <form className="account-card" onSubmit={submit} noValidate data-testid={register ? 'register-form' : 'sign-in-form'}>
        <h1>{t(register ? 'account.auth.registerTitle' : 'account.auth.loginTitle')}</h1>
        <p className="account-lead">{t(register ? 'account.auth.registerLead' : 'account.auth.loginLead')}</p>
        <a className="button account-google" href={session.googleRedirectUrl('', target, currentLocale())}>
          {t(register ? 'account.auth.googleRegister' : 'account.auth.googleLogin')}
        </a>
        {googleError !== null && ['google', 'google_cancelled', 'google_unverified'].includes(googleError) && (
          <p className="form-error" role="alert">
            {t(`account.auth.googleErrors.${googleError}`)}
          </p>
        )}
        <div className="account-or">
          <span>{t('account.auth.orEmail')}</span>
        </div>
        {register && (
          <TextField id="account-name" label={t('account.common.name')} value={name} onChange={setName} autoComplete="name" maxLength={255} error={fields.name} testId="account-name" />
        )}
        <TextField id="account-email" label={t('account.common.email')} type="email" value={email} onChange={setEmail} autoComplete="email" error={fields.email} testId="account-email" />
        <PasswordField
          id="account-password"
          label={t('account.common.password')}
          value={password}
          onChange={setPassword}
          autoComplete={register ? 'new-password' : 'current-password'}
          error={fields.password}
          testId="account-password"
        />
        {register && (
          <PasswordField id="account-password-again" label={t('account.common.passwordAgain')} value={again} onChange={setAgain} autoComplete="new-password" testId="account-password-again" />
        )}
        {line && (
          <p className="form-error" role="alert" data-testid="sign-in-error">
            {line}
          </p>
        )}
        {!register && query.has('reset') && <p className="form-note">{t('account.auth.passwordChanged')}</p>}
        {!register && <p className="account-forgot">{link(forgot, t('account.auth.forgot'))}</p>}
        <button type="submit" className="button button-primary account-submit" disabled={sending} data-testid="account-submit">
          {sending ? t('account.common.wait') : t(register ? 'account.auth.createAccount' : 'account.common.signIn')}
        </button>
        {register && <LegalLine />}
        <p className="account-switch">
          {t(register ? 'account.auth.haveAccount' : 'account.auth.noAccount')}{' '}
          {register ? link(keepNext('/login'), t('account.common.signIn'), 'to-login') : link(keepNext('/register'), t('account.common.signUp'), 'to-register')}
        </p>
        <p className="account-guest">
          <Placeholders text={t('account.auth.guest', { link: '\u0000link\u0000' })} parts={{ link: link('/app', t('account.auth.guestLink'), 'continue-as-guest') }} />
        </p>
      </form>
    </AccountLayout>
  );
}

function LegalLine() {
  const text = t('account.auth.legal', { terms: '\u0000terms\u0000', privacy: '\u0000privacy\u0000' });
  return (
    <p className="account-legal">
      <Placeholders
        text={text}
        parts={{
          terms: <a href={siteUrl('/terms')}>{t('account.auth.legalTerms')}</a>,
          privacy: <a href={siteUrl('/privacy')}>{t('account.auth.legalPrivacy')}</a>,
        }}
      />
    </p>
  );
}

/** A message whose placeholders were filled with markers, with elements in the markers' places. */
function Placeholders({ text, parts }: { text: string; parts: Record<string, ReactNode> }) {
  const pieces = text.split('\u0000');
  return (
    <>
      {pieces.map((piece, i) => (i % 2 === 1 && piece in parts ? <span key={i}>{parts[piece]}</span> : piece))}
    </>
  );
}
