#!/usr/bin/env python3
"""Prints the handover report the console program writes to PDF with a
headless Chromium, in German and in English, and checks that it lies on A4
portrait pages and that nothing is clipped: every hash of a long journal is
in the PDF's text, whole. Skipped (77) without chromium and poppler-utils."""
import argparse
import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile

parser = argparse.ArgumentParser()
parser.add_argument("--cli", required=True)
parser.add_argument("--languages", required=True)
args = parser.parse_args()

chromium = shutil.which("chromium") or shutil.which("chromium-browser")
if not chromium or not shutil.which("pdftotext") or not shutil.which("pdfinfo"):
    print("chromium or poppler-utils missing: render check skipped")
    sys.exit(77)

COLUMNS = ("time,host,device,options,mode,address,mask,gateway,image_sha256,outcome,"
           "exit_code,verification,seconds,mac,previous_sha256")


def field(text):
    return '"' + text.replace('"', '""') + '"' if any(c in text for c in ',"\r\n') else text


def journal(count):
    """A journal of `count` updates, chained as the program chains it."""
    lines, hashes, previous = [], [], ""
    for i in range(count):
        image = hashlib.sha256(b"image %d" % i).hexdigest()
        fields = [f"2026-12-{1 + i % 28:02d}T{8 + i % 10:02d}:41:07+01:00",
                  "SERVICE-LAPTOP-%02d.plant.example" % i, "192.168.100.%d" % (100 + i),
                  "FW FR PW PR", "T", "10.200.%d.%d" % (i, 200 + i % 50), "255.255.255.240",
                  "10.200.%d.254" % i, image, "ended by signal" if i % 7 == 3 else "ended",
                  "signal 15" if i % 7 == 3 else "0", "answered" if i % 3 else "no answer",
                  str(60 + i), "00:1A:2B:3C:4D:%02X" % i, previous]
        line = ",".join(field(f) for f in fields)
        lines.append(line)
        hashes += [image, previous] if previous else [image]
        previous = hashlib.sha256(line.encode()).hexdigest()
    hashes.append(previous)
    return "\ufeff" + COLUMNS + "\r\n" + "".join(l + "\r\n" for l in lines), hashes


def render(folder, language):
    program = os.path.join(folder, language)
    os.makedirs(os.path.join(program, "LANGUAGE"))
    shutil.copy(os.path.join(args.languages, language + ".lng"), os.path.join(program, "LANGUAGE"))
    with open(os.path.join(program, "Trellan.xml"), "w") as f:
        f.write(f"<Conf_Settings><lastlang><language>{language}</language></lastlang></Conf_Settings>")
    name = "Halle 1 Nord"
    subprocess.run([args.cli, "--dir", program, "new", name, "--ip", "10.20.1.11"], check=True,
                   stdout=subprocess.DEVNULL)
    text, hashes = journal(30)
    with open(os.path.join(program, "PROJECTS", name, "journal.csv"), "w", encoding="utf-8",
              newline="") as f:
        f.write(text)
    report = subprocess.run([args.cli, "--dir", program, "report", name], check=True,
                            capture_output=True, text=True).stdout.strip()
    pdf = os.path.join(folder, language + ".pdf")
    # Chromium's sandbox refuses to start as root; users never are.
    as_root = ["--no-sandbox"] if hasattr(os, "geteuid") and os.geteuid() == 0 else []
    subprocess.run([chromium, "--headless", *as_root, "--disable-gpu", "--disable-quic",
                    "--no-first-run", "--disable-background-networking",
                    "--disable-component-update", "--disable-sync",
                    "--no-pdf-header-footer", f"--user-data-dir={folder}/chromium-{language}",
                    f"--print-to-pdf={pdf}", "file://" + report],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
    info = subprocess.run(["pdfinfo", "-f", "1", "-l", "999", pdf], check=True,
                          capture_output=True, text=True).stdout
    sizes = re.findall(r"Page +\d+ size: +([\d.]+) x ([\d.]+) pts", info)
    if not sizes:
        return [f"{language}: no pages in {pdf}"]
    problems = []
    for width, height in sizes:
        if abs(float(width) - 595) > 2 or abs(float(height) - 842) > 2:
            problems.append(f"{language}: a page of {width} x {height} pts is not A4 portrait")
    words = re.sub(r"[\s\u00ad-]", "", subprocess.run(["pdftotext", pdf, "-"], check=True,
                                                       capture_output=True, text=True).stdout)
    for h in hashes:
        if h not in words:
            problems.append(f"{language}: the hash {h} is clipped or missing")
    for value in ("SERVICE-LAPTOP-29.plant.example", "00:1A:2B:3C:4D:1D", "255.255.255.240"):
        if value.replace("-", "") not in words:
            problems.append(f"{language}: {value} is clipped or missing")
    print(f"{language}: {len(sizes)} pages, {len(hashes)} hashes looked for")
    return problems


with tempfile.TemporaryDirectory() as folder:
    problems = render(folder, "Deutsch") + render(folder, "English")
for p in problems:
    print(p)
sys.exit(1 if problems else 0)
