// Comparing dotted version numbers part by part. A part that is not a number counts as 0, and so
// does a missing one, so "1.0" and "1.0.0" are the same version.

function parts(version: string): number[] {
  return version.split('.').map((part) => {
    const value = Number(part);
    return Number.isFinite(value) ? value : 0;
  });
}

/** Whether version `a` is newer than version `b`. */
export function newer(a: string, b: string): boolean {
  const left = parts(a);
  const right = parts(b);
  for (let index = 0; index < Math.max(left.length, right.length); index += 1) {
    const ours = left[index] ?? 0;
    const theirs = right[index] ?? 0;
    if (ours !== theirs) return ours > theirs;
  }
  return false;
}
