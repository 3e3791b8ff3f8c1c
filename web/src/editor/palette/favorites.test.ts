import { describe, expect, it } from 'vitest';

import { parseFavorites, toggleFavorite } from './favorites';

describe('favourites storage', () => {
  it.each([
    [null, []],
    ['', []],
    ['not json', []],
    ['{"a": 1}', []],
    ['"breaker.c16.1p"', []],
    ['["breaker.c16.1p", 3, null, "", "rcd.40a.30ma", "breaker.c16.1p"]', ['breaker.c16.1p', 'rcd.40a.30ma']],
  ])('reads %j as %j', (text, expected) => {
    expect(parseFavorites(text)).toEqual(expected);
  });

  it('stars at the end and unstars in place', () => {
    expect(toggleFavorite(['a', 'b'], 'c')).toEqual(['a', 'b', 'c']);
    expect(toggleFavorite(['a', 'b', 'c'], 'b')).toEqual(['a', 'c']);
  });
});
