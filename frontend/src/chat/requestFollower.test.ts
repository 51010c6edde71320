import { describe, expect, it } from 'vitest';
import { RequestFollower } from './requestFollower';

describe('which request a chunk belongs to', () => {
  it('gives a query answered before its chunks to its request, and lets Stop cancel it', () => {
    const follower = new RequestFollower();
    const serial = follower.begin();
    expect(follower.answered(serial, 'direct-1')).toBe(true);
    expect(follower.owns('direct-1')).toBe(true);
    expect(follower.stop()).toBe('direct-1');
    expect(follower.owns('direct-1')).toBe(false);
  });

  it('does not wait for the first chunk of a request whose command failed at once', () => {
    const follower = new RequestFollower();
    const refused = follower.begin();
    expect(follower.failed(refused)).toBe(true);
    follower.begin();
    expect(follower.owns('q-next')).toBe(true);
  });

  it('drops chunks of a query no request of this page sent, such as one begun before a reload', () => {
    const follower = new RequestFollower();
    expect(follower.owns('from-before')).toBe(false);
    follower.begin();
    expect(follower.owns('from-before')).toBe(false);
    expect(follower.owns('mine')).toBe(true);
  });

  it('gives each of two stopped requests its own query, in the order they were sent', () => {
    const follower = new RequestFollower();
    follower.begin();
    follower.stop();
    follower.begin();
    follower.stop();
    const retried = follower.begin();
    expect(['a', 'b', 'c', 'a', 'c'].map((id) => follower.owns(id))).toEqual([false, false, true, false, true]);
    follower.end();
    expect(follower.owns('c')).toBe(false);
    expect(follower.answered(retried, 'c')).toBe(false);
    expect(follower.stop()).toBeNull();
  });
});
