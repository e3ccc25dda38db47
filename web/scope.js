// The scope (what sounds now) and a spectrogram scrolling to the left,
// frequencies on a logarithmic scale from 40 Hz to 16 kHz.

import {$, state} from './page_state.js';
import {audio} from './sound_output.js';

export function drawViews() {
  requestAnimationFrame(drawViews);
  if (!audio) return;
  drawScope($('scope'), audio.analyser);
  if (state.playing) drawSpectrogram($('spectrogram'), audio.analyser);
}

function drawScope(scope, analyser) {
  fitCanvas(scope);
  const g = scope.getContext('2d');
  const wave = new Float32Array(analyser.fftSize);
  analyser.getFloatTimeDomainData(wave);
  g.fillStyle = '#1e2129';
  g.fillRect(0, 0, scope.width, scope.height);
  g.strokeStyle = '#6fc3a8';
  g.lineWidth = 1.5;
  g.beginPath();
  for (let x = 0; x < scope.width; x++) {
    const value = wave[Math.floor(x / scope.width * wave.length)];
    const y = (0.5 - value / 2) * scope.height;
    if (x === 0) g.moveTo(x, y); else g.lineTo(x, y);
  }
  g.stroke();
}

function drawSpectrogram(spectrogram, analyser) {
  fitCanvas(spectrogram);
  const s = spectrogram.getContext('2d');
  const bins = new Uint8Array(analyser.frequencyBinCount);
  analyser.getByteFrequencyData(bins);
  const height = spectrogram.height;
  s.drawImage(spectrogram, -2, 0);
  const binHz = audio.context.sampleRate / analyser.fftSize;
  for (let y = 0; y < height; y++) {
    const hz = 40 * Math.pow(16000 / 40, 1 - y / height);
    const level = bins[Math.min(bins.length - 1, Math.round(hz / binHz))] / 255;
    s.fillStyle = `hsl(${200 - 160 * level}, 70%, ${8 + 60 * level}%)`;
    s.fillRect(spectrogram.width - 2, y, 2, 1);
  }
}

function fitCanvas(canvas) {
  const width = Math.round(canvas.clientWidth);
  if (width > 0 && canvas.width !== width) canvas.width = width;
}
