#!/usr/bin/env python3
"""Writes the X fuzz target's seed files into fuzz/seeds/x/.

Small files that put the format's features together: nested frames with matrices,
normals, texture coordinates, vertex colours, meshes with two material lists, material
references before and after their definitions, text and binary, 32- and 64-bit floats,
and MSZIP compression of both encodings.
"""
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'x')

TEXT_BODY = b'''
template Skipped { <11111111-2222-3333-4444-555555555555> DWORD n; array FLOAT v[n]; }
Material Early { 1;0;0;1;; 8; 0.5;0.5;0.5;; 0;0;0;; TextureFilename { "early.bmp"; } }
Frame Outer {
  FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 2,3,4,1;; }
  Frame Inner {
    FrameTransformMatrix { 0,1,0,0, -1,0,0,0, 0,0,1,0, 0,0,0,1;; }
    Mesh Box {
      5; 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;, 0.5;0.5;1;;
      4; 4;0,1,2,3;, 3;0,1,4;, 3;1,2,4;, 2;3,4;;
      MeshNormals { 2; 0;0;-1;, 0;0;1;; 4; 4;0,0,0,0;, 3;1,1,1;, 3;1,1,1;, 2;1,1;; }
      MeshTextureCoords { 5; 0;0;, 1;0;, 1;1;, 0;1;, 0.5;0.5;; }
      MeshVertexColors { 2; 0; 1;0;0;1;;, 4; 0;0;1;0.5;;; }
      MeshMaterialList { 3; 4; 0, 1, 2, 2;; {Early} {Late} Material Inline { 0;1;0;1;; 2; 0;0;0;; 0;0;0;; } }
      MeshMaterialList { 2; 3; 1, 0, 1;; {Late} { Early <11111111-2222-3333-4444-555555555555> } }
    }
  }
  Mesh Tri {
    3; 0;0;0;, 1;0;0;, 0;1;0;;
    1; 3;0,1,2;;
    MeshMaterialList { 1; 1; 0;; {Inline} }
    MeshMaterialList { 2; 2; 1, 0;; Material Again { 1;1;0;1;; 0; 0;0;0;; 0;0;0;; TextureFilename { "maps\\\\again.bmp"; } TextureFilename { "early.bmp"; } } {Early} }
  }
}
AnimationSet { Animation { { Inner } AnimationKey { 0; 1; 0; 4; 0,0,0,1;;; } } }
Material Late { 0;0;1;1;; 4; 0;0;0;; 0.25;0.25;0.25;; TextureFilename { "late.bmp"; } TextureFilename { "early.bmp"; } }
Mesh Loose { 2; 0;0;0;, 1;1;1;; 3; 1;0;, 2;0,1;, 1;1;; MeshMaterialList { 1; 5; 0,0,0,0,0;; {Late} } }
'''


class Bin:
    """Binary token stream; numbers go into lists of the chosen float size."""

    def __init__(self, f64):
        self.b = bytearray()
        self.f64 = f64

    def tok(self, t):
        self.b += struct.pack('<H', t)
        return self

    def name(self, n):
        self.tok(1)
        self.b += struct.pack('<I', len(n)) + n
        return self

    def string(self, s):
        self.tok(2)
        self.b += struct.pack('<I', len(s)) + s
        return self.tok(20)

    def ints(self, *v):
        self.tok(6)
        self.b += struct.pack('<I', len(v)) + b''.join(struct.pack('<I', x) for x in v)
        return self

    def floats(self, *v):
        self.tok(7)
        self.b += struct.pack('<I', len(v))
        self.b += b''.join(struct.pack('<d' if self.f64 else '<f', x) for x in v)
        return self

    def open(self, kind, name=None):
        self.name(kind)
        if name:
            self.name(name)
        return self.tok(10)

    def close(self):
        return self.tok(11)

    def ref(self, n):
        return self.tok(10).name(n).tok(11)

    def material(self, name, rgba, textures=()):
        self.open(b'Material', name).floats(*rgba, 6, 0.1, 0.2, 0.3, 0, 0, 0)
        for t in textures:
            self.open(b'TextureFilename').string(t).close()
        return self.close()


def binary_body(f64):
    b = Bin(f64)
    # A template with a GUID, then a forward reference before any definition.
    b.tok(31).name(b'Skipped').tok(10).tok(5)
    b.b += bytes(16)
    b.tok(41).name(b'n').tok(20).close()
    b.open(b'Frame', b'Top').open(b'FrameTransformMatrix').floats(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 0, 0, 1).close()
    b.open(b'Frame', b'Child').open(b'FrameTransformMatrix').floats(0.5, 0, 0, 0, 0, 0.5, 0, 0, 0, 0, 0.5, 0, 0, 1, 0, 1).close()
    b.open(b'Mesh', b'Quad')
    # The vertex count shares a list with the first coordinates; the rest follow split.
    b.tok(3).b += struct.pack('<I', 4)
    b.floats(0, 0, 0, 1, 0).floats(0, 1, 1, 0, 0, 1, 0)
    b.ints(2, 3, 0, 1, 2).ints(4, 0, 1, 2, 3)
    b.open(b'MeshNormals').ints(1).floats(0, 0, -1).ints(2, 3, 0, 0, 0, 4, 0, 0, 0, 0).close()
    b.open(b'MeshTextureCoords').ints(4).floats(0, 0, 1, 0, 1, 1, 0, 1).close()
    b.open(b'MeshVertexColors').ints(2).ints(1).floats(1, 0, 0, 1).ints(3).floats(0, 1, 0, 1).close()
    b.open(b'MeshMaterialList').ints(2, 2, 1, 0).ref(b'After').material(b'InList', (0, 1, 1, 1), [b'in.bmp']).close()
    b.open(b'MeshMaterialList').ints(2, 2, 0, 1).ref(b'InList').ref(b'After').close()
    b.close()  # Quad
    b.close().close()  # Child, Top
    b.open(b'Mesh').tok(3).b += struct.pack('<I', 3)
    b.floats(0, 0, 0, 1, 0, 0, 0, 1, 0).ints(1, 3, 0, 1, 2)
    b.open(b'MeshMaterialList').ints(1, 1, 0).ref(b'InList').close()
    b.close()
    b.material(b'After', (1, 0.5, 0.25, 1), [b'after.bmp', b'in.bmp'])
    return bytes(b.b)


def mszip(plain, kind, block):
    """MSZIP as the format's writers make it: each block deflated with the output so
    far as its dictionary."""
    body = plain[16:]
    out = bytearray(plain[:8]) + kind + plain[12:16] + struct.pack('<I', len(body) + 16)
    for at in range(0, len(body), block):
        chunk = body[at:at + block]
        dictionary = body[max(0, at - 32768):at]
        if dictionary:
            c = zlib.compressobj(9, zlib.DEFLATED, -15, 9, zlib.Z_DEFAULT_STRATEGY, dictionary)
        else:
            c = zlib.compressobj(9, zlib.DEFLATED, -15)
        z = c.compress(chunk) + c.flush()
        out += struct.pack('<HH', len(chunk), len(z) + 2) + b'CK' + z
    return bytes(out)


def main():
    os.makedirs(OUT, exist_ok=True)
    text32 = b'xof 0303txt 0032' + TEXT_BODY
    text64 = b'xof 0302txt 0064' + TEXT_BODY
    bin32 = b'xof 0303bin 0032' + binary_body(False)
    bin64 = b'xof 0303bin 0064' + binary_body(True)
    seeds = {
        'text32.x': text32,
        'text64.x': text64,
        'bin32.x': bin32,
        'bin64.x': bin64,
        'tzip32.x': mszip(text32, b'tzip', 400),
        'bzip64.x': mszip(bin64, b'bzip', 300),
    }
    for name, data in seeds.items():
        with open(os.path.join(OUT, name), 'wb') as f:
            f.write(data)
        print(name, len(data))


if __name__ == '__main__':
    main()
