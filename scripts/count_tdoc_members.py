#!/usr/bin/env python3
"""Counts the methods and fields of the document class TDoc with its parts.

The parts are the classes TDoc inherits besides TObject (its file, undo
history, selection, view and table questions). The count reads clang's
syntax tree of document/document.h, so that a member with default arguments
is a method and a declaration over several lines counts once. A method is
every declared member function (constructors, the destructor, each
overload); a field is every data member, static ones too. Nested types and
enumerators do not count.

Usage: scripts/count_tdoc_members.py [SOURCE_ROOT]   (needs clang++)
"""
import json
import subprocess
import sys


def syntax_tree(root):
    out = subprocess.run(['clang++', '-std=c++20', '-fsyntax-only', '-x', 'c++', '-', '-I', root,
                          '-Xclang', '-ast-dump=json', '-Xclang', '-ast-dump-filter=TDoc'],
                         input='#include "document/document.h"\n', capture_output=True, text=True)
    if out.returncode != 0:
        sys.exit(out.stderr)
    # The filter prints one JSON object per matching declaration.
    decoder = json.JSONDecoder()
    text, pos, decls = out.stdout, 0, []
    while True:
        while pos < len(text) and text[pos].isspace():
            pos += 1
        if pos >= len(text):
            return decls
        obj, pos = decoder.raw_decode(text, pos)
        decls.append(obj)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else '.'
    records = {d['name']: d for d in syntax_tree(root)
               if d.get('kind') == 'CXXRecordDecl' and d.get('completeDefinition')}
    bases = [b['type']['qualType'].split('::')[-1] for b in records['TDoc'].get('bases', [])]
    methods_total = fields_total = 0
    for name in ['TDoc'] + [b for b in bases if b != 'TObject']:
        methods = fields = 0
        for member in records[name].get('inner', []):
            if member.get('isImplicit'):
                continue
            kind = member['kind']
            if kind in ('CXXMethodDecl', 'CXXConstructorDecl', 'CXXDestructorDecl', 'CXXConversionDecl'):
                methods += 1
            elif kind in ('FieldDecl', 'VarDecl'):
                fields += 1
        print(f'{name:20} methods {methods:4} fields {fields:4}')
        methods_total += methods
        fields_total += fields
    print(f'{"total":20} methods {methods_total:4} fields {fields_total:4}')


if __name__ == '__main__':
    main()
