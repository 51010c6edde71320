"""What the relay stand-in answers during a soak: replies of mixed size, some with code blocks,
the same on every run (a fixed seed), and a long one for each prompt that is stopped, so that it
is still streaming when Stop is pressed (the core hands a relay reply to the page 60 characters
every 15 ms: a reply of 8,000 characters streams for about two seconds)."""
import random

SEED = 1000
STOPPED_REPLY_CHARACTERS = 8000

# Demonstration reply repeat counts, one per conversation, when the stand-in cannot be given the
# replies themselves: its demonstration reply (about 700 characters with one code block) streams
# for about 0.2 s once, 2 s twelve times over.
DEMO_REPEATS = (1, 4, 2, 7, 1, 3, 10, 2, 5, 1)
STOPPED_DEMO_REPEAT = 12

PROSE = ("The scheduler hands each work item to the first idle worker and keeps the queue bounded, "
         "so a burst of requests waits instead of exhausting memory. ")


def code_block(random_source, lines):
    language = random_source.choice(("python", "cpp", "typescript", "rust"))
    body = "\n".join(f"    step_{line} = combine(items[{line}], depth={line % 5})" for line in range(lines))
    return f"```{language}\nfunction_{random_source.randrange(1000)}(items):\n{body}\n```\n"


def reply(random_source, characters, with_code):
    """About `characters` characters of markdown: a heading, prose, a list, and code if asked."""
    parts = [f"## Answer {random_source.randrange(100000)}\n", "- first point\n- second point with `inline_code`\n"]
    if with_code:
        parts.append(code_block(random_source, max(3, characters // 400)))
    while sum(map(len, parts)) < characters:
        parts.append(PROSE * random_source.randint(1, 4) + "\n")
    return "\n".join(parts)


def conversation_replies(conversation, prompts):
    """The replies of one conversation of `prompts` prompts, its last one the stopped one."""
    random_source = random.Random(SEED + conversation)
    sizes = (120, 600, 1500, 3000, 5000)
    replies = [reply(random_source, random_source.choice(sizes), random_source.random() < 0.5)
               for _ in range(prompts - 1)]
    return replies + [reply(random_source, STOPPED_REPLY_CHARACTERS, True)]


def demo_repeat(conversation):
    return DEMO_REPEATS[conversation % len(DEMO_REPEATS)]
