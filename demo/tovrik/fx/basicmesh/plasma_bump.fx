code = bumpheight
// The plasma picture as a height field: its slopes become the mask's bump
// map, written into the texture the timeline line names (out=maskBump).
texture textureIn = textureLoad("tovrik/images/plasma.png", "plasma");
