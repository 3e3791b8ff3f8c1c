import { describe, expect, it } from 'vitest';

import { earlierSubmission } from './SubmitTemplateDialog';

const sub = (project_id: string | number, status: string, name = status) => ({ project_id, status, name });

describe('the submission a new offer starts from', () => {
  it.each([
    ['nothing sent', [], null],
    ['not a list', { data: [] }, null],
    ['another project only', [sub('p2', 'pending')], null],
    ['pending wins over approved', [sub('p1', 'approved'), sub('p1', 'pending')], 'pending'],
    ['approved when none is pending', [sub('p1', 'rejected'), sub('p1', 'approved')], 'approved'],
    ['rejected and withdrawn are not used', [sub('p1', 'rejected'), sub('p1', 'withdrawn')], null],
    ['numeric project ids match', [sub(7, 'pending')], null],
  ])('%s', (_what, list, status) => {
    expect(earlierSubmission(list, 'p1')?.status ?? null).toBe(status);
  });

  it('a numeric id from the service matches the project id text', () => {
    expect(earlierSubmission([sub(7, 'approved')], '7')?.name).toBe('approved');
  });
});
