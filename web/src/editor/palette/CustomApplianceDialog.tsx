// The own-appliance dialog: a new appliance (optionally started from a catalog one) or an edit of
// one of "My appliances". The core cleans and clamps what is typed into the record the service
// keeps; a service failure keeps the dialog open with its values.
import { useMemo, useState } from 'react';
import type { OwnApplianceFormJson, OwnApplianceRecordAnswerJson } from 'tarvel-core';

import type { Core } from '../../core/core';
import { t } from '../../i18n/messages';
import type { LibraryRecord } from '../../service/endpoints';
import { Dialog } from '../../shell/Dialog';
import { parseTyped } from '../inspector/field_input';

interface Starter extends OwnApplianceFormJson {
  slug: string;
}

interface Props {
  core: Core;
  /** Given: the fields start with these (an edited record's, or a placed appliance's). */
  initial?: OwnApplianceFormJson;
  /** Editing this record instead of making a new one. */
  editing?: LibraryRecord;
  /** Saves the cleaned record; rejects when the service refuses. */
  onSave(record: { name: string; icon: string; spec: Record<string, unknown> }): Promise<void>;
  onClose(): void;
}

/** The form of a stored record ({name, icon, spec}). */
export function formOfRecord(record: LibraryRecord): OwnApplianceFormJson {
  const spec = (record.spec ?? {}) as Record<string, unknown>;
  const inrush = (spec.inrush ?? {}) as Record<string, unknown>;
  const num = (v: unknown, d: number) => (typeof v === 'number' ? v : d);
  return {
    name: record.name,
    icon: typeof record.icon === 'string' ? record.icon : 'plug',
    powerW: num(spec.powerW, 1000),
    powerFactor: num(spec.powerFactor, 1),
    inrushMultiplier: num(inrush.multiplier, 1),
    inrushMs: num(inrush.ms, 0),
    critical: spec.critical === true,
    profile: typeof spec.profile === 'object' && spec.profile !== null ? (spec.profile as Record<string, unknown>) : undefined,
  };
}

const blank: OwnApplianceFormJson = { name: '', icon: 'plug', powerW: 1000, powerFactor: 1, inrushMultiplier: 1, inrushMs: 0 };

const numberText = (v: number | null | undefined) => (v === null || v === undefined ? '' : String(v));

export function CustomApplianceDialog({ core, initial, editing, onSave, onClose }: Props) {
  const start = initial ?? blank;
  const [name, setName] = useState(start.name);
  const [icon, setIcon] = useState(start.icon || 'plug');
  const [power, setPower] = useState(numberText(start.powerW));
  const [pf, setPf] = useState(numberText(start.powerFactor));
  const [inrush, setInrush] = useState(numberText(start.inrushMultiplier));
  const [inrushMs, setInrushMs] = useState(numberText(start.inrushMs));
  const [critical, setCritical] = useState(Boolean(start.critical));
  const [profile, setProfile] = useState(start.profile);
  const [error, setError] = useState('');
  const [busy, setBusy] = useState(false);

  const starters = useMemo(() => (editing ? [] : (JSON.parse(core.module.catalogOwnApplianceStarters()) as Starter[])), [core, editing]);
  const icons = useMemo(() => JSON.parse(core.module.catalogOwnApplianceIcons()) as { icon: string; title: string }[], [core]);

  const startFrom = (slug: string) => {
    const s = starters.find((x) => x.slug === slug);
    if (!s) return;
    setPower(numberText(s.powerW));
    setPf(numberText(s.powerFactor));
    setInrush(numberText(s.inrushMultiplier));
    setInrushMs(numberText(s.inrushMs));
    setCritical(Boolean(s.critical));
    setIcon(s.icon);
    setProfile(s.profile);
    if (!name.trim()) setName(s.name);
  };

  const submit = async () => {
    const form: OwnApplianceFormJson = {
      name,
      icon,
      powerW: parseTyped(power),
      powerFactor: parseTyped(pf),
      inrushMultiplier: parseTyped(inrush),
      inrushMs: parseTyped(inrushMs),
      critical,
      profile,
    };
    const answer = JSON.parse(core.module.catalogOwnApplianceRecord(JSON.stringify(form))) as OwnApplianceRecordAnswerJson;
    if (!answer.ok || !answer.record) {
      setError(answer.reason ?? '');
      return;
    }
    setBusy(true);
    setError('');
    try {
      await onSave(answer.record);
      onClose();
    } catch {
      setError(t('catalog.mine.errors.save'));
    } finally {
      setBusy(false);
    }
  };

  return (
    <Dialog title={t(editing ? 'catalog.mine.dialog.titleEdit' : 'catalog.mine.dialog.titleNew')} onClose={onClose} testId="appliance-dialog">
      <form
        className="library-form"
        onSubmit={(e) => {
          e.preventDefault();
          void submit();
        }}
      >
        {!editing && (
          <label className="library-field">
            <span>{t('catalog.mine.dialog.startFrom')}</span>
            <select data-testid="appliance-start" defaultValue="" onChange={(e) => startFrom(e.target.value)}>
              <option value="">—</option>
              {starters.map((s) => (
                <option key={s.slug} value={s.slug}>
                  {s.name}
                </option>
              ))}
            </select>
          </label>
        )}
        <label className="library-field">
          <span>{t('catalog.mine.dialog.name')}</span>
          <input data-testid="appliance-name" value={name} maxLength={60} autoFocus onChange={(e) => setName(e.target.value)} />
        </label>
        <label className="library-field">
          <span>{t('catalog.mine.dialog.icon')}</span>
          <select data-testid="appliance-icon" value={icon} onChange={(e) => setIcon(e.target.value)}>
            {icons.map((i) => (
              <option key={i.icon} value={i.icon}>
                {i.title}
              </option>
            ))}
          </select>
        </label>
        <div className="library-pair">
          <label className="library-field">
            <span>{t('catalog.mine.dialog.power')}</span>
            <input data-testid="appliance-power" inputMode="decimal" value={power} onChange={(e) => setPower(e.target.value)} />
          </label>
          <label className="library-field" title={t('catalog.mine.dialog.powerFactorHint')}>
            <span>{t('catalog.mine.dialog.powerFactor')}</span>
            <input data-testid="appliance-pf" inputMode="decimal" value={pf} onChange={(e) => setPf(e.target.value)} />
          </label>
        </div>
        <p className="library-hint">{t('catalog.mine.dialog.powerFactorHint')}</p>
        <div className="library-pair">
          <label className="library-field">
            <span>{t('catalog.mine.dialog.inrush')}</span>
            <input data-testid="appliance-inrush" inputMode="decimal" value={inrush} onChange={(e) => setInrush(e.target.value)} />
          </label>
          <label className="library-field">
            <span>{t('catalog.mine.dialog.inrushMs')}</span>
            <input data-testid="appliance-inrush-ms" inputMode="decimal" value={inrushMs} onChange={(e) => setInrushMs(e.target.value)} />
          </label>
        </div>
        <label className="library-check">
          <input type="checkbox" checked={critical} onChange={(e) => setCritical(e.target.checked)} />
          <span>{t('catalog.mine.dialog.critical')}</span>
        </label>
        <p className="library-hint">{t('catalog.mine.dialog.profileNote')}</p>
        {error && (
          <p className="dialog-error" role="alert" data-testid="appliance-error">
            {error}
          </p>
        )}
        <div className="dialog-actions">
          <button type="button" className="library-button" onClick={onClose}>
            {t('catalog.mine.dialog.cancel')}
          </button>
          <button type="submit" className="library-button primary" data-testid="appliance-save" disabled={busy}>
            {t('catalog.mine.dialog.save')}
          </button>
        </div>
      </form>
    </Dialog>
  );
}
