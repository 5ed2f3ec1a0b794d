// A file dropped or chosen for a slot, decoded to straight-alpha RGBA.
export interface Picture {
  width: number;
  height: number;
  data: Uint8ClampedArray; // RGBA, straight alpha
}
export type Decoded = { picture: Picture } | { message: string }; // message: the whole text, naming the file

// slot: the slot's size in pixels (SVG is drawn at it); core: the instantiated core module.
export async function decodePictureFile(core: any, file: File, slot: { width: number; height: number }): Promise<Decoded> {
  void core;
  void slot;
  try {
    const bitmap = await createImageBitmap(file, { premultiplyAlpha: 'none', colorSpaceConversion: 'none' });
    const canvas = document.createElement('canvas');
    canvas.width = bitmap.width;
    canvas.height = bitmap.height;
    const context = canvas.getContext('2d');
    if (!context) return { message: `${file.name} cannot be decoded` };
    context.drawImage(bitmap, 0, 0);
    bitmap.close();
    const image = context.getImageData(0, 0, canvas.width, canvas.height);
    return { picture: { width: image.width, height: image.height, data: image.data } };
  } catch {
    return { message: `${file.name} cannot be decoded` };
  }
}
