// Stand-in for the DOT3 vertex-shader set-up until it is built.
void SetDot3Render() {}
