#!/usr/bin/env python3
"""Writes the package's Debian changelog: one entry for the project's version, signed by the
maintainer at midnight (UTC) of the release day, so the same inputs give the same bytes.

Usage: write_changelog.py --package NAME --version VERSION --maintainer 'NAME <ADDRESS>'
       --day YYYY-MM-DD --product NAME --output FILE"""
import argparse
import datetime
import email.utils
import os
import re
import sys


def changelog(package, version, maintainer, day, product):
    released = datetime.datetime.combine(datetime.date.fromisoformat(day), datetime.time(),
                                         tzinfo=datetime.timezone.utc)
    return (f"{package} ({version}) unstable; urgency=medium\n"
            f"\n"
            f"  * {product} {version}.\n"
            f"\n"
            f" -- {maintainer}  {email.utils.format_datetime(released)}\n")


def main(arguments):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    for name in ("--package", "--version", "--maintainer", "--day", "--product", "--output"):
        parser.add_argument(name, required=True)
    given = parser.parse_args(arguments)
    if not re.fullmatch(r"[0-9][A-Za-z0-9.+~]*", given.version):
        parser.error(f"{given.version!r} is not a version of a native Debian package")
    if not re.fullmatch(r"[^<>]+ <[^<>\s]+@[^<>\s]+>", given.maintainer):
        parser.error(f"{given.maintainer!r} is not 'NAME <ADDRESS>'")
    try:
        text = changelog(given.package, given.version, given.maintainer, given.day, given.product)
    except ValueError:
        parser.error(f"{given.day!r} is not a day (YYYY-MM-DD)")
    os.makedirs(os.path.dirname(os.path.abspath(given.output)), exist_ok=True)
    with open(given.output, "w", encoding="utf-8") as output:
        output.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
