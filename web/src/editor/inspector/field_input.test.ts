import { describe, expect, it } from 'vitest';

import { parseTyped } from './field_input';

describe('parseTyped', () => {
  it.each([
    ['16', 16],
    ['2,5', 2.5],
    [' 1 234,5 ', 1234.5],
    ['0.4', 0.4],
    ['-3', -3],
    ['', null],
    ['  ', null],
    ['abc', null],
    ['1,2,3', null],
    ['NaN', null],
    ['Infinity', null],
    ['1e400', null],
  ])('%j reads as %j', (typed, value) => {
    expect(parseTyped(typed)).toBe(value);
  });
});
