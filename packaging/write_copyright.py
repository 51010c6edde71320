#!/usr/bin/env python3
"""Writes the package's copyright file in the machine-readable Debian format: the project's own
paragraph, then one paragraph for each npm package the page bundle is built from, then the text
of every license named.

The bundled packages are the page's production dependencies and theirs, in turn, as
frontend/package-lock.json resolves them (name, version, license field). Copyright lines and
license texts come from each package's own files in node_modules beside the lock file; a license
Debian ships in /usr/share/common-licenses is referred to there instead.

Usage: write_copyright.py --lock LOCK --output FILE --upstream-name NAME --contact CONTACT
       --source URL --copyright HOLDER --license NAME --license-text-file FILE
The run fails when a bundled package cannot be found in the lock or its license has no text."""
import argparse
import json
import os
import re
import sys

FORMAT = "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
COMMON_LICENSES = "/usr/share/common-licenses"
# Names Debian's common-licenses folder uses for exactly the license the short name means.
COMMON_LICENSE_NAMES = {"Apache-2.0", "CC0-1.0", "MPL-1.1", "MPL-2.0", "GPL-1", "GPL-2", "GPL-3",
                        "LGPL-2", "LGPL-2.1", "LGPL-3", "GFDL-1.2", "GFDL-1.3"}
LICENSE_FILE = re.compile(r"^(licen[cs]e|copying)([.-].*)?$", re.IGNORECASE)
# A notice ("Copyright (c) 2020 Someone"), not a sentence of the license about copyright.
COPYRIGHT_LINE = re.compile(r"^\s*(copyright|\(c\)|©)(?!\s+(holders?|owners?|notices?|statements?|and|laws?)\b)",
                            re.IGNORECASE)


class CopyrightError(Exception):
    pass


def resolve(packages, from_path, name):
    """Where Node finds `name` when required from the package at `from_path` ("" for the page):
    in the nearest node_modules folder up the tree that holds it."""
    base = from_path
    while True:
        candidate = f"{base}/node_modules/{name}" if base else f"node_modules/{name}"
        if candidate in packages:
            return candidate
        if not base:
            return None
        cut = base.rfind("/node_modules/")
        base = base[:cut] if cut >= 0 else ""


def needed_by(entry):
    """The names a package needs at run time, and the ones it may do without."""
    needed = dict(entry.get("dependencies", {}))
    optional = set(entry.get("optionalDependencies", {}))
    needed.update(entry.get("optionalDependencies", {}))
    peer_meta = entry.get("peerDependenciesMeta", {})
    for name in entry.get("peerDependencies", {}):
        needed.setdefault(name, "")
        if peer_meta.get(name, {}).get("optional"):
            optional.add(name)
    return needed, optional


def bundled_packages(lock):
    """The lock paths of the production dependencies, transitively."""
    packages = lock.get("packages")
    if lock.get("lockfileVersion", 0) < 2 or not packages or "" not in packages:
        raise CopyrightError("the lock file lists no packages (npm's lock file version 2 or later is needed)")
    found = set()
    waiting = [""]
    while waiting:
        path = waiting.pop()
        needed, optional = needed_by(packages[path])
        for name in sorted(needed):
            where = resolve(packages, path, name)
            if where is None:
                if name in optional:
                    continue
                raise CopyrightError(f"{name}, needed by {path or 'the page'}, is not in the lock file")
            if where not in found:
                found.add(where)
                waiting.append(where)
    return sorted(found)


def package_name(lock_path):
    return lock_path.rsplit("node_modules/", 1)[1]


def read_manifest(folder):
    try:
        with open(os.path.join(folder, "package.json"), encoding="utf-8") as manifest:
            return json.load(manifest)
    except (OSError, ValueError):
        return {}


def license_expression(entry, manifest):
    """The license field in Debian's syntax ("MIT or Apache-2.0"). Old packages give a list of
    {type} objects instead, read from their manifest when the lock leaves the field out."""
    field = entry.get("license") or manifest.get("license")
    if isinstance(field, dict):
        field = field.get("type")
    if not field and isinstance(manifest.get("licenses"), list):
        field = " OR ".join(item.get("type", "") for item in manifest["licenses"] if isinstance(item, dict))
    if not field or not isinstance(field, str):
        return None
    field = field.strip().strip("()")
    return re.sub(r"\s+(OR|AND)\s+", lambda match: f" {match.group(1).lower()} ", field)


def license_names(expression):
    return [name for name in re.split(r"\s+(?:or|and)\s+|[()]", expression) if name.strip()]


def license_file_text(folder):
    if not os.path.isdir(folder):
        return None
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        if LICENSE_FILE.match(name) and os.path.isfile(path):
            with open(path, encoding="utf-8", errors="replace") as text:
                return text.read()
    return None


def copyright_holders(license_text, manifest, name):
    holders = []
    for line in (license_text or "").splitlines():
        line = " ".join(line.split())
        if COPYRIGHT_LINE.match(line) and "[yyyy]" not in line and line not in holders:
            holders.append(line)
    if holders:
        return holders
    author = manifest.get("author")
    if isinstance(author, dict):
        author = author.get("name")
    return [author if isinstance(author, str) and author.strip() else f"the authors of {name}"]


def generic_text(license_text):
    """A package's license text without its title and copyright notices: the license itself."""
    lines = license_text.strip().splitlines()
    while lines:
        first = lines[0].strip()
        lowered = first.lower()
        is_title = "licen" in lowered and len(first) < 60 and not first.endswith(".")
        if not first or COPYRIGHT_LINE.match(first) or is_title or lowered.startswith("all rights reserved"):
            lines.pop(0)
        else:
            break
    return "\n".join(lines).strip()


def formatted_body(text):
    """Continuation lines of a field: each starts with a space, an empty one is " ."."""
    body = []
    for line in text.expandtabs(4).splitlines():
        line = line.rstrip()
        body.append(" " + line if line else " .")
    return "\n".join(body)


def field(name, first, more=()):
    lines = [f"{name}: {first}".rstrip()] + [f" {line}" for line in more]
    return "\n".join(lines)


def copyright_file(lock, modules, project):
    header = [field("Format", FORMAT), field("Upstream-Name", project.upstream_name),
              field("Upstream-Contact", project.contact), field("Source", project.source),
              field("Comment", "The page inside the executable is built from the npm packages listed",
                    ["below, as frontend/package-lock.json resolves the page's production",
                     "dependencies."])]
    paragraphs = ["\n".join(header)]
    paragraphs.append("\n".join([field("Files", "*"), field("Copyright", project.copyright),
                                 field("License", project.license)]))

    texts = {project.license: project.license_text}
    wanted = []
    for path in bundled_packages(lock):
        entry = lock["packages"][path]
        name = package_name(path)
        folder = os.path.join(modules, path.removeprefix("node_modules/"))
        manifest = read_manifest(folder)
        expression = license_expression(entry, manifest)
        if expression is None:
            raise CopyrightError(f"{name} {entry.get('version')} names no license")
        license_text = license_file_text(folder)
        holders = copyright_holders(license_text, manifest, name)
        paragraphs.append("\n".join([
            field("Files", f"frontend/{path}/*"),
            field("Copyright", holders[0], holders[1:]),
            field("License", expression),
            field("Comment", f"{name} {entry.get('version', '')}, bundled into the page"),
        ]))
        for license_name in license_names(expression):
            wanted.append(license_name)
            if license_name not in texts and license_text and license_names(expression) == [license_name]:
                texts[license_name] = generic_text(license_text)

    for license_name in sorted(set(wanted)):
        if license_name in COMMON_LICENSE_NAMES and os.path.exists(os.path.join(COMMON_LICENSES, license_name)):
            text = (f"On Debian systems the full text of this license is in\n"
                    f"{COMMON_LICENSES}/{license_name}.")
        elif texts.get(license_name):
            text = texts[license_name]
        else:
            raise CopyrightError(f"no bundled package carries the text of the license {license_name}")
        paragraphs.append(f"License: {license_name}\n{formatted_body(text)}")
    paragraphs.append(f"License: {project.license}\n{formatted_body(project.license_text)}")
    return "\n\n".join(paragraphs) + "\n"


def main(arguments):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--lock", required=True)
    parser.add_argument("--output", required=True)
    parser.add_argument("--upstream-name", required=True)
    parser.add_argument("--contact", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--copyright", required=True)
    parser.add_argument("--license", required=True)
    parser.add_argument("--license-text-file", required=True)
    project = parser.parse_args(arguments)
    try:
        with open(project.license_text_file, encoding="utf-8") as license_text:
            project.license_text = "\n".join(line for line in license_text.read().splitlines()
                                             if not line.startswith("#")).strip()
        with open(project.lock, encoding="utf-8") as lock_file:
            lock = json.load(lock_file)
        written = copyright_file(lock, os.path.join(os.path.dirname(project.lock), "node_modules"), project)
    except (OSError, ValueError, CopyrightError) as error:
        print(f"write_copyright.py: {error}", file=sys.stderr)
        return 1
    os.makedirs(os.path.dirname(os.path.abspath(project.output)), exist_ok=True)
    with open(project.output, "w", encoding="utf-8") as output:
        output.write(written)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
