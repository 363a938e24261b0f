#!/usr/bin/env python3
"""The web build's packages: each file in the one package a device needs it from, the first screen's
pictures ahead of the rest at every scale, pictures recompressed without a pixel changed, nothing
repacked when nothing changed, and a clear refusal when the first screen names a picture that is not
built.

    tests/web_pack_test.py TOOLS/web-pack
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

PACK = None

# Where each file of the fixture's assets must end up, when the first screen shows background.png and
# Arm.png.
WHERE = [
    ('icon.png', 'common'),
    ('fonts/Face.ttf', 'common'),
    ('Sounds/click.wav', 'sounds'),
    ('Sounds/Music.mp3', 'sounds'),
    ('background.png', '1x-first'),
    ('background@2x.png', '2x-first'),
    ('background@4x.png', '4x-first'),
    ('Arm.png', '1x-first'),
    ('Arm@2x.png', '2x-first'),
    ('Arm@4x.png', '4x-first'),
    ('Bat.png', '1x'),
    ('Bat@2x.png', '2x'),
    ('Bat@4x.png', '4x'),
    # A photograph-like picture is a JPEG, and goes by its scale like any other.
    ('crack.jpg', '1x'),
    ('crack@2x.jpg', '2x'),
    ('crack@4x.jpg', '4x'),
]
FIRST_SCREEN = ['background.png', 'Arm.png']


def picture(path, size, kind='png'):
    """A small picture with some detail in it (a gradient), so that recompressing it has work to do."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    subprocess.run(['convert', '-size', size, 'gradient:#b54337-#fadc95', '-define', 'png:compression-level=1',
                    path], check=True)


def packaged(site, name):
    """The files of one package, by the metadata its script carries."""
    with open(os.path.join(site, 'assets-%s.js' % name)) as f:
        meta = json.loads(re.search(r'loadPackage\((\{.*\})\);', f.read()).group(1))
    with open(os.path.join(site, 'assets-%s.data' % name), 'rb') as f:
        data = f.read()
    return {e['filename'][len('/assets/'):]: data[e['start']:e['end']] for e in meta['files']}


class WebPack(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()
        self.assets = os.path.join(self.dir, 'assets')
        self.work = os.path.join(self.dir, 'work')
        self.site = os.path.join(self.dir, 'site')
        os.makedirs(self.site)
        for rel, _ in WHERE:
            path = os.path.join(self.assets, rel)
            scale = 4 if '@4x' in rel else 2 if '@2x' in rel else 1
            if rel.endswith(('.png', '.jpg')):
                picture(path, '%dx%d' % (24 * scale, 16 * scale))
            else:
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, 'wb') as f:
                    f.write(rel.encode() * 50)
        self.first = os.path.join(self.dir, 'first.txt')
        with open(self.first, 'w') as f:
            f.write('\n'.join(FIRST_SCREEN) + '\n')

    def tearDown(self):
        shutil.rmtree(self.dir)

    def pack(self, first=None):
        return subprocess.run([PACK, self.assets, self.work, self.site, first or self.first],
                              capture_output=True, text=True, env=dict(os.environ, JOBS='2'))

    def test_each_file_is_in_the_one_package_it_is_needed_from(self):
        r = self.pack()
        self.assertEqual(r.returncode, 0, r.stderr)
        found = {}
        for name in ['common', 'sounds'] + [s + p for s in ('1x', '2x', '4x') for p in ('-first', '')]:
            for rel in packaged(self.site, name):
                self.assertNotIn(rel, found, '%s is in %s and in %s' % (rel, found.get(rel), name))
                found[rel] = name
        self.assertEqual(found, dict(WHERE))

    def test_pictures_lose_no_pixel_and_other_files_no_byte(self):
        self.assertEqual(self.pack().returncode, 0)
        for rel, name in WHERE:
            stored = packaged(self.site, name)[rel]
            original = os.path.join(self.assets, rel)
            if not rel.endswith('.png'):
                with open(original, 'rb') as f:
                    self.assertEqual(stored, f.read(), rel)
                continue
            self.assertLess(len(stored), os.path.getsize(original), rel + ' was not recompressed')
            self.assertTrue(self.same_pixels(stored, original), rel + ' changed pixels')

    def same_pixels(self, stored, original):
        copy = os.path.join(self.dir, 'stored.png')
        with open(copy, 'wb') as f:
            f.write(stored)
        diff = subprocess.run(['compare', '-metric', 'AE', original, copy, 'null:'], capture_output=True, text=True)
        return diff.stderr.strip() == '0'

    def test_a_second_build_repacks_nothing_and_a_changed_picture_only_its_package(self):
        self.assertEqual(self.pack().returncode, 0)
        stamp = {n: os.stat(os.path.join(self.site, n)).st_mtime_ns for n in os.listdir(self.site)}
        self.assertEqual(self.pack().returncode, 0)
        self.assertEqual({n: os.stat(os.path.join(self.site, n)).st_mtime_ns for n in os.listdir(self.site)}, stamp)
        picture(os.path.join(self.assets, 'Bat@2x.png'), '40x40')
        self.assertEqual(self.pack().returncode, 0)
        changed = {n for n in os.listdir(self.site) if os.stat(os.path.join(self.site, n)).st_mtime_ns != stamp[n]}
        self.assertEqual(changed, {'assets-2x.js', 'assets-2x.data'})
        self.assertTrue(self.same_pixels(packaged(self.site, '2x')['Bat@2x.png'], os.path.join(self.assets, 'Bat@2x.png')))

    def test_a_first_screen_that_names_a_picture_not_built_is_refused(self):
        cases = [('Nowhere.png\n', 'Nowhere.png'), ('', 'shows no picture')]
        for text, said in cases:
            with self.subTest(first=text):
                bad = os.path.join(self.dir, 'bad.txt')
                with open(bad, 'w') as f:
                    f.write(text)
                r = self.pack(bad)
                self.assertNotEqual(r.returncode, 0)
                self.assertIn(said, r.stderr)
                self.assertFalse(any(n.startswith('assets-') for n in os.listdir(self.site)))


if __name__ == '__main__':
    PACK = os.path.abspath(sys.argv.pop(1))
    missing = [t for t in ('optipng', 'convert', 'compare') if not shutil.which(t)]
    if missing or not os.path.exists('/usr/share/emscripten/tools/file_packager.py'):
        print('no %s here: skipped' % ', '.join(missing or ['emscripten']))
        sys.exit(77)
    unittest.main()
