#!/usr/bin/env python3
"""The web build's packages: each file in the one package a device needs it from, scene by scene in
the order a player meets the scenes at every scale, the manifest naming the scenes each package
serves, pictures recompressed without a pixel changed, nothing repacked when nothing changed, and a
clear refusal when the first screen names a picture that is not built.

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
# Arm.png, question 2 shows Bat.png and background.png, question 3 Egg.png (which has no @4x file) and
# nothing shows crack.jpg.
WHERE = [
    ('icon.png', 'common'),
    ('fonts/Face.ttf', 'common'),
    ('solutions/q01.txt', 'common'),
    ('Sounds/click.wav', 'sounds'),
    ('Sounds/Music.mp3', 'sounds'),
    ('background.png', '1x-00-first'),
    ('background@2x.png', '2x-00-first'),
    ('background@4x.png', '4x-00-first'),
    ('Arm.png', '1x-00-first'),
    ('Arm@2x.png', '2x-00-first'),
    ('Arm@4x.png', '4x-00-first'),
    ('Bat.png', '1x-04-q2'),
    ('Bat@2x.png', '2x-04-q2'),
    ('Bat@4x.png', '4x-04-q2'),
    ('Egg.png', '1x-05-q3'),
    ('Egg@2x.png', '2x-05-q3'),
    # A photograph-like picture is a JPEG, and goes by its scale like any other; shown by no scene, it
    # comes last.
    ('crack.jpg', '1x-56-rest'),
    ('crack@2x.jpg', '2x-56-rest'),
    ('crack@4x.jpg', '4x-56-rest'),
]
# At 4x, Egg.png has no file of its own: the plain one is drawn, and packed for 4x too.
ALSO_4X = [('Egg.png', '4x-05-q3')]
# The first screen holds Bat.png hidden (as it holds the HUD): it is not the first screen's.
SCENES = [('soundsscreen', 'background.png'), ('soundsscreen', 'Arm.png'), ('soundsscreen', 'Bat.png\thidden'),
          ('Question2', 'Bat.png'), ('Question2', 'background@2x.png'), ('Question3', 'Egg.png')]
PACKAGES = ['common', 'sounds', '1x-00-first', '1x-04-q2', '1x-05-q3', '1x-56-rest', '2x-00-first', '2x-04-q2',
            '2x-05-q3', '2x-56-rest', '4x-00-first', '4x-04-q2', '4x-05-q3', '4x-56-rest']


def picture(path, size, kind='png'):
    """A small picture with some detail in it (a gradient), so that recompressing it has work to do."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    subprocess.run(['convert', '-size', size, 'gradient:#b54337-#fadc95', '-define', 'png:compression-level=1',
                    path], check=True)


def manifest(site, scale):
    with open(os.path.join(site, 'assets-%s.json' % scale)) as f:
        return json.load(f)


def packaged(site, name):
    """The files of one package, by the manifest that names it."""
    for scale in ('1x', '2x', '4x'):
        for p in manifest(site, scale)['packages']:
            if p['name'] == 'assets-' + name:
                with open(os.path.join(site, p['data']), 'rb') as f:
                    data = f.read()
                assert len(data) == p['bytes'], name + ': its size is not the manifest\'s'
                return {rel: data[start:end] for rel, start, end in p['files']}
    raise KeyError(name)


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
            if rel.endswith(('.png', '.jpg')) and rel != 'Egg@4x.png':
                picture(path, '%dx%d' % (24 * scale, 16 * scale))
            else:
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, 'wb') as f:
                    f.write(rel.encode() * 50)
        self.first = os.path.join(self.dir, 'scenes.tsv')
        with open(self.first, 'w') as f:
            f.write(''.join('%s\t%s\n' % s for s in SCENES))

    def tearDown(self):
        shutil.rmtree(self.dir)

    def pack(self, first=None):
        return subprocess.run([PACK, self.assets, self.work, self.site, first or self.first],
                              capture_output=True, text=True, env=dict(os.environ, JOBS='2'))

    def test_each_file_is_in_the_one_package_it_is_needed_from(self):
        r = self.pack()
        self.assertEqual(r.returncode, 0, r.stderr)
        found = {}
        for name in PACKAGES:
            for rel in packaged(self.site, name):
                key = (rel, name[:2]) if rel == 'Egg.png' else rel
                self.assertNotIn(key, found, '%s is in %s and in %s' % (rel, found.get(key), name))
                found[key] = name
        want = dict(WHERE)
        want[('Egg.png', '1x')] = want.pop('Egg.png')
        want[('Egg.png', '4x')] = '4x-05-q3'
        self.assertEqual(found, want)

    def test_the_manifest_lists_the_packages_in_loading_order_with_the_scenes_each_serves(self):
        self.assertEqual(self.pack().returncode, 0)
        for scale in ('1x', '2x', '4x'):
            with self.subTest(scale=scale):
                packages = manifest(self.site, scale)['packages']
                self.assertEqual([p['name'] for p in packages],
                                 ['assets-common'] + ['assets-%s-%s' % (scale, n) for n in ('00-first', '04-q2', '05-q3', '56-rest')]
                                 + ['assets-sounds'])
                self.assertEqual([p['when'] for p in packages], ['start', 'start', 'next', 'next', 'next', 'asked'])
                scenes = {p['name'][len('assets-%s-' % scale):]: p['scenes'] for p in packages[1:-1]}
                # Question 2 shows the first screen's backdrop too: it needs the first package and its own.
                self.assertEqual(scenes, {'00-first': ['Question2', 'Question3', 'soundsscreen'], '04-q2': ['Question2'],
                                          '05-q3': ['Question3'], '56-rest': ['*']})

    def test_pictures_lose_no_pixel_and_other_files_no_byte(self):
        self.assertEqual(self.pack().returncode, 0)
        for rel, name in WHERE + ALSO_4X:
            stored = packaged(self.site, name)[rel]
            original = os.path.join(self.assets, rel)
            if not rel.endswith('.png'):
                with open(original, 'rb') as f:
                    self.assertEqual(stored, f.read(), rel)
                continue
            self.assertLess(len(stored), os.path.getsize(original), rel + ' was not recompressed')
            if name.endswith('-00-first'):
                # The first screen's may be a palette picture, with no difference the eye sees.
                self.assertGreaterEqual(self.psnr(stored, original), 50, rel)
            else:
                self.assertTrue(self.same_pixels(stored, original), rel + ' changed pixels')

    def test_the_first_screens_pictures_are_palette_pictures_only_where_nothing_shows(self):
        # A flat drawing loses nothing to see in 256 colours; a noisy one would, and stays as it is.
        subprocess.run(['convert', '-size', '80x80', 'xc:', '+noise', 'Random', '-define', 'png:compression-level=1',
                        os.path.join(self.assets, 'background@4x.png')], check=True)
        subprocess.run(['convert', '-size', '80x80', 'xc:#b54337', '-fill', '#fadc95', '-draw', 'circle 40,40 40,10',
                        os.path.join(self.assets, 'Arm@4x.png')], check=True)
        self.assertEqual(self.pack().returncode, 0)
        first = packaged(self.site, '4x-00-first')
        self.assertTrue(self.same_pixels(first['background@4x.png'], os.path.join(self.assets, 'background@4x.png')))
        self.assertEqual(first['Arm@4x.png'][25:26], b'\x03', 'the flat drawing is not a palette picture')
        self.assertGreaterEqual(self.psnr(first['Arm@4x.png'], os.path.join(self.assets, 'Arm@4x.png')), 50)

    def psnr(self, stored, original):
        copy = os.path.join(self.dir, 'stored.png')
        with open(copy, 'wb') as f:
            f.write(stored)
        diff = subprocess.run(['compare', '-metric', 'PSNR', original, copy, 'null:'], capture_output=True, text=True)
        value = diff.stderr.strip().split()[0]
        return float('inf') if value == 'inf' else float(value)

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
        self.assertEqual(changed, {'assets-2x-04-q2.data', 'assets-2x.json'})
        self.assertTrue(self.same_pixels(packaged(self.site, '2x-04-q2')['Bat@2x.png'], os.path.join(self.assets, 'Bat@2x.png')))

    def test_a_source_file_of_two_scenes_gives_each_the_pictures_of_its_own_function(self):
        # The menu's table of creatures stands before its function (the recording sees only the one
        # its seed picks): the file's first scene picks from it; the credits take what their function
        # names.
        root = os.path.join(self.dir, 'root')
        os.makedirs(os.path.join(root, 'scenes'))
        with open(os.path.join(root, 'scenes', 'Menu.cpp'), 'w') as f:
            f.write('const Creature kCreatures[] = {{"Egg.png", 1, 1}};\n'
                    'void button() {\n    newImage(g, "Arm.png");\n}\n'
                    'eng::GroupPtr menu() {\n    newImage(g, "Bat.png");\n}\n'
                    'eng::GroupPtr creditsscreen() {\n    newImage(g, "crack.jpg");\n}\n'
                    'BW_SCENE("menu", menu);\nBW_SCENE("creditsscreen", creditsscreen);\n')
        r = subprocess.run([PACK, self.assets, self.work, self.site, self.first, '--sources', root],
                           capture_output=True, text=True, env=dict(os.environ, JOBS='2'))
        self.assertEqual(r.returncode, 0, r.stderr)
        holding = {rel: p for p in manifest(self.site, '1x')['packages'] for rel, _, _ in p['files']}
        self.assertEqual(holding['Bat.png']['name'], 'assets-1x-01-menu')
        # A table's picture is one the menu picks as it is built: it comes alone, and the menu waits
        # only for the one it picked (the manifest's scenes name it for the questions that show it).
        self.assertRegex(holding['Egg.png']['name'], r'^assets-1x-\d\d-pick-Egg$')
        self.assertEqual([rel for rel, _, _ in holding['Egg.png']['files']], ['Egg.png'])
        self.assertNotIn('menu', holding['Egg.png']['scenes'])
        self.assertIn('Question3', holding['Egg.png']['scenes'])
        self.assertNotIn('Egg.png', [rel for rel, _, _ in holding['Bat.png']['files']])
        # What a helper before the functions names is the menu's own (a picture of the first screen's
        # here, so the menu waits for the first package).
        self.assertIn('menu', holding['Arm.png']['scenes'])
        self.assertIn('creditsscreen', holding['crack.jpg']['scenes'])
        self.assertNotEqual(holding['crack.jpg']['name'], 'assets-1x-01-menu')

    def test_a_first_screen_that_names_a_picture_not_built_is_refused(self):
        cases = [('soundsscreen\tNowhere.png\n', 'Nowhere.png'), ('Question2\tBat.png\n', 'shows no picture'),
                 ('soundsscreen Arm.png\n', 'not SCENE<TAB>FILE'), ('soundsscreen\tArm.png\tgone\n', 'not SCENE<TAB>FILE')]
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
    missing = [t for t in ('optipng', 'pngquant', 'convert', 'compare') if not shutil.which(t)]
    if missing:
        print('no %s here: skipped' % ', '.join(missing))
        sys.exit(77)
    unittest.main()
