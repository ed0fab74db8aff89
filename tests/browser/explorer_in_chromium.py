#!/usr/bin/env python3
"""The explorer page in headless Chromium.

Runs the engine's "Explore Personalities" button in a scratch copy of the shipped
personality folder (plus one file whose name holds a double quote and a closing
script tag), then loads the page in Chromium with a small driver script appended
that clicks through it and writes what it saw into the document. Checks: the
sidebar lists every personality in file-name byte order, selecting one shows its
card, loading an .epr shows its live parameters (and adds an unlisted one), and
the hostile name is shown literally without running anything.

usage: explorer_in_chromium.py ENGINE PERSONALITY_DIR [SCREENSHOT.png]
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

engine, source = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
screenshot = sys.argv[3] if len(sys.argv) > 3 else None
failures = []


def expect(condition, what):
    if not condition:
        failures.append(what)
    print(("ok   " if condition else "FAIL ") + what)


def chromium(args, workdir):
    base = ["chromium", "--headless", "--no-sandbox", "--disable-gpu", "--disable-background-networking",
            "--disable-component-update", "--disable-sync", "--no-first-run", "--disable-extensions",
            "--user-data-dir=" + os.path.join(workdir, "profile")]
    return subprocess.run(base + args, capture_output=True, text=True, timeout=120)


work = tempfile.mkdtemp(prefix="zel_explorer_")
try:
    folder = os.path.join(work, "personality")
    shutil.copytree(source, folder)
    hostile = 'Evil "quote" </script><script>document.title="pwned"</script><b>bold</b>'
    with open(os.path.join(folder, "Zz_Hostile.epr"), "w", encoding="utf-8") as f:
        f.write('[INFO]\nName = "%s"\nDescription = "x < y & \\"z\\""\nElo = 1234\n' % hostile)

    # The button, with a stand-in desktop opener so no real browser starts.
    bindir = os.path.join(work, "bin")
    os.makedirs(bindir)
    with open(os.path.join(bindir, "xdg-open"), "w") as f:
        f.write("#!/bin/sh\nexit 0\n")
    os.chmod(os.path.join(bindir, "xdg-open"), 0o755)
    env = dict(os.environ, PATH=bindir + ":/usr/bin:/bin")
    out = subprocess.run([engine], input="setoption name Explore Personalities\nquit\n", capture_output=True,
                         text=True, cwd=work, env=env, timeout=60).stdout
    expect("info string Scanning personality directory and generating explorer..." in out, "button answers")
    page_path = os.path.join(folder, "ZEL_Personality_Explorer.html")
    with open(page_path, encoding="utf-8") as f:
        page = f.read()

    # What the sidebar must show: every file's name, in byte order of the file names.
    ids = sorted((n[:-4] for n in os.listdir(folder) if n.endswith(".epr")), key=lambda s: s.encode())
    names = []
    for i in ids:
        with open(os.path.join(folder, i + ".epr"), encoding="utf-8") as f:
            m = re.search(r'Name = "(.*)"', f.read())
            names.append(m.group(1) if m else "Unknown")

    with open(os.path.join(folder, "Velmar.epr"), encoding="utf-8") as f:
        velmar_text = f.read()
    unlisted_text = ('[INFO]\nName = "Newcomer"\nCountry = "Peru"\nElo = 1111\n'
                     'Description = "A long\ndescription over\nthree lines"\n[TIME]\nThinkingPace = 40\n')

    def js(value):  # a JSON literal that cannot close the driver's script block
        return json.dumps(value).replace("</", "<\\/")

    driver = """
<script>
(function () {
  const r = { alerts: [] };
  window.alert = function (m) { r.alerts.push(String(m)); };
  const text = function (sel) { const e = document.querySelector(sel); return e ? e.textContent : null; };
  r.empty = text('#main .empty');
  r.sidebar = Array.from(document.querySelectorAll('#sidebar .item .name')).map(function (e) { return e.textContent; });
  r.elos = Array.from(document.querySelectorAll('#sidebar .item .elo')).map(function (e) { return e.textContent; });
  const velmar = personalities.findIndex(function (p) { return p.id === 'Velmar'; });
  document.querySelectorAll('#sidebar .item')[velmar].click();
  r.card = { heading: text('#main .card h2'), badge: text('#main .badge'), meta: text('#main .meta'),
             descs: Array.from(document.querySelectorAll('#main .desc')).map(function (e) { return e.textContent; }),
             button: text('#main button'), active: text('#sidebar .item.active .name') };
  loadEprText('Velmar.epr', %s);
  r.live = { heading: text('#main .params h3'), meta: text('#main .meta'),
             keys: Array.from(document.querySelectorAll('#main .param .key')).map(function (e) { return e.textContent; }),
             values: Array.from(document.querySelectorAll('#main .param .value')).map(function (e) { return e.textContent; }) };
  const before = document.querySelectorAll('#sidebar .item').length;
  loadEprText('Newcomer.epr', %s);
  r.unlisted = { items: document.querySelectorAll('#sidebar .item').length - before, heading: text('#main .card h2'),
                 desc: text('#main .desc'), active: text('#sidebar .item.active .name') };
  const hostile = personalities.findIndex(function (p) { return p.id === 'Zz_Hostile'; });
  selectPersonality(hostile);
  r.hostile = { heading: text('#main .card h2'), sidebar: r.sidebar[hostile], bold: document.querySelectorAll('b').length,
                desc: text('#main .desc') };
  r.title = document.title;
  const pre = document.createElement('pre');
  pre.id = 'zel-results';
  pre.textContent = JSON.stringify(r);
  document.body.appendChild(pre);
})();
</script>
""" % (js(velmar_text), js(unlisted_text))
    driven = os.path.join(folder, "driven.html")
    with open(driven, "w", encoding="utf-8") as f:
        f.write(page.replace("</body>", driver + "</body>"))

    dom = chromium(["--dump-dom", "file://" + driven], work).stdout
    m = re.search(r'<pre id="zel-results">(.*?)</pre>', dom, re.S)
    expect(m is not None, "driver ran in the page")
    if m:
        import html
        r = json.loads(html.unescape(m.group(1)))
        expect(r["empty"] is not None and "Select a personality" in r["empty"], "empty state first")
        expect(r["sidebar"] == names, "sidebar lists every personality in file-name order (%d)" % len(names))
        expect(len(r["sidebar"]) >= 32, "all shipped characters are listed")
        expect(r["card"]["heading"] == "Velmar" and r["card"]["active"] == "Velmar", "selecting shows the card")
        expect(r["card"]["badge"] == "\u2b50 Target Elo: 1250", "Elo badge")
        expect(r["card"]["meta"] == "Country: \u2014Resign threshold: \u2014", "dashes before a file is loaded")
        expect(r["card"]["descs"][0].startswith("\U0001F1EC\U0001F1E7 A friendly club player")
               and r["card"]["descs"][1].startswith("\U0001F1EE\U0001F1F9 Un giocatore"), "both descriptions")
        expect(r["card"]["button"] == "\U0001F4C2 Load an .epr file to view live parameters", "load button")
        expect(r["live"]["heading"] == "\U0001F4CA Live parameters from file:", "live parameters heading")
        expect(r["live"]["meta"] == "Country: ItalyResign threshold: -8", "country and resign from the file")
        expect("ZEL_MobilityWeight" in r["live"]["keys"] and "ThinkingPace" in r["live"]["keys"]
               and "BookFile" not in r["live"]["keys"] and "Author" not in r["live"]["keys"], "kept keys only")
        expect(r["live"]["values"][r["live"]["keys"].index("Name")] == "Velmar", "quotes dropped from values")
        expect(len(r["alerts"]) == 1 and "not in the list" in r["alerts"][0], "unlisted file is announced")
        expect(r["unlisted"]["items"] == 1 and r["unlisted"]["active"] == "Newcomer", "unlisted file is added")
        expect(r["unlisted"]["desc"].endswith("A long description over three lines"), "quoted value over lines")
        expect(r["hostile"]["heading"] == hostile and r["hostile"]["sidebar"] == hostile, "hostile name literal")
        expect(r["hostile"]["bold"] == 0, "no markup from a name")
        expect(r["title"] == "ZEL 26.7e - Personality Explorer", "no script from a name ran")

    # The creator page: checks values, previews the file and offers it for download.
    creator_driver = """
<script>
(function () {
  const r = {};
  const set = function (key, value) { const e = document.getElementById('f_' + key); e.value = value;
                                      e.dispatchEvent(new Event('input')); };
  r.defaults = document.getElementById('preview').textContent;
  set('Name', 'Test Hero');
  set('Elo', 'abc');
  r.badStatus = document.getElementById('status').textContent;
  r.badDisabled = document.getElementById('download').disabled;
  set('Elo', '1500');
  set('ZEL_MobilityWeight', '1.3');
  set('BookFile', 'books/Hero.txt');
  r.okStatus = document.getElementById('status').textContent;
  r.okDisabled = document.getElementById('download').disabled;
  r.preview = document.getElementById('preview').textContent;
  const pre = document.createElement('pre');
  pre.id = 'zel-results';
  pre.textContent = JSON.stringify(r);
  document.body.appendChild(pre);
})();
</script>
"""
    with open(os.path.join(folder, "ZEL_Personality_Creator.html"), encoding="utf-8") as f:
        creator = f.read()
    driven_creator = os.path.join(folder, "driven_creator.html")
    with open(driven_creator, "w", encoding="utf-8") as f:
        f.write(creator.replace("</body>", creator_driver + "</body>"))
    dom = chromium(["--dump-dom", "file://" + driven_creator], work).stdout
    m = re.search(r'<pre id="zel-results">(.*?)</pre>', dom, re.S)
    expect(m is not None, "creator driver ran")
    if m:
        import html
        c = json.loads(html.unescape(m.group(1)))
        for line in ["[INFO]", 'Name = "Default"', "Elo = 2900", "ZEL_DrawAvoidance = 0.50", "BookEnabled = true",
                     "BookDepth = 20", "BookVariety = 50", "ThinkingPace = 35", "MinimumReflection = 0", "WillToWin = 0",
                     'Description_IT = "Personalit\u00e0 predefinita"', "[TIME]"]:
            expect(line in c["defaults"], "creator default: " + line)
        expect(c["badDisabled"] and "attention" in c["badStatus"], "creator refuses a bad number")
        expect(not c["okDisabled"] and "Test_Hero.epr" in c["okStatus"], "creator offers Test_Hero.epr")
        expect('Name = "Test Hero"' in c["preview"] and "Elo = 1500" in c["preview"]
               and "ZEL_MobilityWeight = 1.30" in c["preview"] and "BookFile = books/Hero.txt" in c["preview"],
               "creator preview holds the edits")
        # The engine reads what the creator writes.
        with open(os.path.join(folder, "Test_Hero.epr"), "w", encoding="utf-8") as f:
            f.write(c["preview"])
        out = subprocess.run([engine], input="setoption name Personality value Test Hero\nquit\n",
                             capture_output=True, text=True, cwd=work, env=env, timeout=60).stdout
        expect('info string Personality loaded: "Test Hero" (Elo 1500)' in out, "engine loads the created file")

    if screenshot:
        chromium(["--screenshot=" + os.path.abspath(screenshot), "--window-size=1280,800", "file://" + driven], work)
finally:
    shutil.rmtree(work, ignore_errors=True)

print("%d passed, %d failed" % (0 if failures else 1, 1 if failures else 0))
sys.exit(1 if failures else 0)
