// The canned reply the stand-in core streams in the chat browser test: markdown with a heading,
// two code blocks, a list, a table and task boxes, and the reasoning a prompt may ask for.

export const DEMO_REPLY = `## Closures in Python

A **closure** is a function that remembers the variables of the scope it was created in, even after that scope has finished. Here \`make_counter\` returns such a function:

\`\`\`python
def make_counter(start: int = 0):
    """Return a function that counts up from start."""
    count = start

    def step() -> int:
        nonlocal count  # rebind the enclosing variable
        count += 1
        return count

    return step


counter = make_counter(10)
print(counter(), counter())  # 11 12
\`\`\`

Things to remember:

1. The inner function keeps a *reference* to \`count\`, not a copy.
2. \`nonlocal\` is needed to **assign** to it; reading works without it.
3. Each call to \`make_counter\` creates a fresh, independent counter.

| Language | Keyword to rebind |
|---|---|
| Python | \`nonlocal\` |
| JavaScript | none (\`let\` bindings are captured) |

The same idea in TypeScript:

\`\`\`ts
export function makeCounter(start = 0): () => number {
  let count = start;
  return () => ++count;
}
\`\`\`

- [x] Capture state without a class
- [ ] Remember that loops share one variable in older JavaScript
`;

export const DEMO_REASONING = `<thinking>
The user asks for reasoning about closures. Start from the definition, show a Python counter with nonlocal, then contrast with TypeScript and list the usual pitfalls.
</thinking>

`;
